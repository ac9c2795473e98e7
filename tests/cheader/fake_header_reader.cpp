// A stand-in for the header reader, installed under its name in a folder of
// its own beside the test that runs it. The "header" it is given (on the
// command line, or in a request on standard input) says what to do: its
// first line is how to end ("exit N", "signal N", "linger": close the
// output and stay, "stay": keep it open and stay, or "flood": write the
// rest again and again, without end), the rest is written to standard
// output as the answer. With a descriptor open besides 0, 1 and 2 it writes
// nothing and exits 3, so that a descriptor leaked into the child fails the
// test.
#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool onlyStandardDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool only = true;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) only = false;
  }
  closedir(dir);
  return only;
}

}  // namespace

int main(int argc, char** argv) {
  if (!onlyStandardDescriptors()) return 3;
  // The names on standard input after --wanted are not looked at; with
  // --request (a reader started ahead) the header comes first on standard
  // input, ended by a NUL, and none at all means it was not needed.
  std::string path;
  if (argc == 2 && std::string(argv[1]) == "--request") {
    if (!std::getline(std::cin, path, '\0') || path.empty()) return 0;
  } else {
    const int first = argc > 1 && std::string(argv[1]) == "--wanted" ? 2 : 1;
    if (argc <= first) return 2;
    path = argv[first];
  }
  std::ifstream header(path, std::ios::binary);
  std::string action;
  if (!std::getline(header, action)) return 2;
  std::ostringstream rest;
  rest << header.rdbuf();
  std::string answer = rest.str();
  if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size()) return 1;
  std::fflush(stdout);

  if (action == "flood") {
    while (std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size()) {}
    return 1;
  }
  if (action == "stay") {
    sleep(60);
    return 0;
  }
  if (action == "linger") {
    close(STDOUT_FILENO);
    sleep(60);
    return 0;
  }
  if (action.starts_with("signal ")) {
    raise(std::atoi(action.c_str() + 7));
    return 4;
  }
  if (action.starts_with("exit ")) return std::atoi(action.c_str() + 5);
  return 2;
}
