// What a test can see of this process's children and descriptors in /proc.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace childstate {

struct Child {
  int pid;
  char state;  // 'Z' for a defunct child
};

// Every process whose parent is this one.
inline std::vector<Child> children() {
  std::vector<Child> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == getpid()) found.push_back({pid, state});
  }
  closedir(proc);
  return found;
}

// Waits, at most `timeoutMs`, until this process has no children (none
// running, none defunct), and returns those there are then. A child killed
// and left to the reaper is gone a moment later.
inline std::vector<Child> childrenOnceGone(int timeoutMs = 10000) {
  auto found = children();
  for (int waited = 0; !found.empty() && waited < timeoutMs; waited += 10) {
    usleep(10 * 1000);
    found = children();
  }
  return found;
}

// Whether `pid` still exists, running or defunct.
inline bool exists(int pid) {
  return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0;
}

// What each open descriptor of this process names, one entry per
// descriptor. Font files are left out: the toolkit opens them lazily the
// first time it draws a glyph they hold, whenever that happens to be.
inline std::vector<std::string> openDescriptorLinks() {
  std::vector<std::string> links;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return links;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    char target[4096];
    ssize_t length = readlinkat(own, entry->d_name, target, sizeof target - 1);
    std::string link = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
    if (link.starts_with("/usr/share/fonts/") || link.find("/fontconfig/") != std::string::npos)
      continue;
    links.push_back(std::string(entry->d_name) + " -> " + link);
  }
  closedir(dir);
  return links;
}

// Waits, at most `timeoutMs`, until the open descriptors are `expected`
// again, and returns what they are then. The reaper closes a watched child's
// pidfd just after the child's exit was reported, so a descriptor can
// outlive its child by a moment.
inline std::vector<std::string> openDescriptorLinksOnceBackTo(
    const std::vector<std::string>& expected, int timeoutMs = 5000) {
  auto links = openDescriptorLinks();
  for (int waited = 0; links != expected && waited < timeoutMs; waited += 10) {
    usleep(10 * 1000);
    links = openDescriptorLinks();
  }
  return links;
}

}  // namespace childstate
