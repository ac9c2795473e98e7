// reading-parent HEADER LIBRARY: starts reading HEADER for LIBRARY as the
// ".h" command does, writes the pid of the header reader it started to
// standard output, and waits to be killed. Beside the stand-in reader, so
// that a test can end this program and watch what becomes of its reader.
#include "cheader/c_header_fill.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The pid of this program's one child, or 0.
int onlyChild() {
  int found = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* entry = readdir(proc)) {
    int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == getpid())
      found = pid;
  }
  closedir(proc);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  CHeaderFill::Pending pending = CHeaderFill::start(CHeaderFill::library(argv[2]), argv[1]);
  std::printf("%d\n", onlyChild());
  std::fflush(stdout);
  for (;;) pause();
}
