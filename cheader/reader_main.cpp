// tolvane-header-reader [--wanted] HEADER [CLANG-FLAG]...
// tolvane-header-reader --request     (the same, told on standard input)
// Parses HEADER as C with libclang and writes what it declares to standard
// output in the answer of reader_answer.hpp (with --wanted, only the
// functions named on standard input, one a line, and what they reach); Tolvane runs it so that libclang
// is never loaded into the window's process, and a crash inside it ends
// this program alone. Exits 0 once the whole answer is written (also for a
// header libclang cannot parse), 2 when it is started wrongly, 1 when its
// output cannot be written, and ReaderAnswer::kOverLimitsExit, with no
// answer, when the parse ran out of the address space it is allowed.
#include "cheader/clang_reader.hpp"
#include "cheader/reader_answer.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <string>
#include <vector>

namespace {

// True when the process has used more than half of its address-space
// limit. libclang recovers from an allocation that fails at the limit and
// reports a unit it could not parse, which is then the limit's doing and
// not the header's; growing buffers double, so the one that failed asked
// for about as much as was in use, and the use had passed half the limit.
bool reachedAddressLimit() {
  struct rlimit space;
  if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return false;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    unsigned long long peakKiB = 0;
    if (std::sscanf(line.c_str(), "VmPeak: %llu kB", &peakKiB) == 1)
      return peakKiB * 1024 > space.rlim_cur / 2;
  }
  return false;
}

// The room Tolvane gives the answer's pipe, and the most a program may ask
// the system for without privileges (the default of fs/pipe-max-size).
constexpr std::size_t kPipeRoom = std::size_t(1) << 18;
constexpr std::size_t kPipeMost = std::size_t(1) << 20;

// Writes `bytes` whole to standard output, in as few system calls as the
// pipe allows; false when it cannot.
bool writeOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes.remove_prefix(std::size_t(done));
  }
  return true;
}

// What to read: the header, clang's flags and, when only some are wanted,
// the functions' names.
struct Request {
  std::string header;
  std::vector<std::string> flags;
  std::optional<std::unordered_set<std::string>> wanted;
};

// The names on `in`, one a line.
std::unordered_set<std::string> namesFrom(std::istream& in) {
  std::unordered_set<std::string> names;
  for (std::string name; std::getline(in, name);)
    if (!name.empty()) names.insert(std::move(name));
  return names;
}

// A request on standard input: the header and each flag ended by a NUL, an
// empty one after the flags, then the wanted names, one a line (every
// function without any). nullopt for an input without a whole head, such as
// none at all: the reader was started ahead and then not needed.
std::optional<Request> requestOnInput() {
  Request request;
  if (!std::getline(std::cin, request.header, '\0') || request.header.empty()) return std::nullopt;
  for (std::string flag;;) {
    if (!std::getline(std::cin, flag, '\0')) return std::nullopt;
    if (flag.empty()) break;
    request.flags.push_back(std::move(flag));
  }
  std::unordered_set<std::string> names = namesFrom(std::cin);
  if (!names.empty()) request.wanted = std::move(names);
  return request;
}

// The request the command line makes: [--wanted] HEADER [CLANG-FLAG]...;
// with --wanted, the names come on standard input.
std::optional<Request> requestOnCommandLine(int argc, char** argv) {
  const bool onlyWanted = argc > 1 && std::string_view(argv[1]) == "--wanted";
  const int first = onlyWanted ? 2 : 1;
  if (argc <= first) return std::nullopt;
  Request request{argv[first], std::vector<std::string>(argv + first + 1, argv + argc), {}};
  if (onlyWanted) request.wanted = namesFrom(std::cin);
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  // libclang parses on a thread of its own, whose heap of its own grows a
  // page at a time, a system call each time: thousands for a toolkit's
  // header. One heap for every thread, grown in large steps, takes a few.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TOP_PAD, 64 << 20);
  // The names come on standard input by the hundred thousand; nothing here
  // reads it through C's stdio.
  std::ios::sync_with_stdio(false);
  const bool ahead = argc == 2 && std::string_view(argv[1]) == "--request";
  std::optional<Request> request = ahead ? requestOnInput() : requestOnCommandLine(argc, argv);
  if (!request) {
    if (ahead) return 0;  // not needed after all
    std::fputs("usage: tolvane-header-reader [--wanted] HEADER [CLANG-FLAG]...\n"
               "       tolvane-header-reader --request\n", stderr);
    return 2;
  }
  // The head of the answer goes out as soon as the functions are read, so
  // that Tolvane decodes it while the constants are read here.
  bool headWritten = false;
  bool written = true;
  bool overLimits = false;
  ClangReader::read(request->header, request->flags,
                    request->wanted ? &*request->wanted : nullptr,
                    [&](const CDeclarations::Reading& reading) {
    std::string head = ReaderAnswer::encodeHead(reading);
    // Room in the pipe for the whole head, as far as the system allows, so
    // that this goes on at once instead of waiting for each part to be read.
    if (head.size() > kPipeRoom)
      (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, int(std::min(head.size(), kPipeMost)));
    written = writeOut(head);
    headWritten = true;
  },
                    [&](const CDeclarations::Reading& reading) {
    if (reading.status == CDeclarations::Status::Unparsed && reachedAddressLimit()) {
      overLimits = true;
      return;
    }
    std::string rest = headWritten ? ReaderAnswer::encodeTail(reading) : ReaderAnswer::encode(reading);
    written = written && writeOut(rest);
    written = close(STDOUT_FILENO) == 0 && written;
    // The answer is whole with its end line, and Tolvane takes it then,
    // without waiting for this program's exit; freeing the unit and
    // libclang's caches one by one would only spend milliseconds of CPU
    // that the system's teardown of the whole address space does not.
    if (written) std::_Exit(0);
  });
  if (overLimits) return ReaderAnswer::kOverLimitsExit;
  return written ? 0 : 1;
}
