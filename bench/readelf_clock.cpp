// Stands in for readelf on PATH while the bench watches an import from
// outside: notes when readelf started and when it exited, on the monotonic
// clock that bench_drawn_watch reads, and is readelf otherwise. The real
// readelf is the one PATH names after this program's own folder; the
// times go, one "start_ns=" and one "exit_ns=" line, to the file named by
// BENCH_READELF_CLOCK. The stand-in keeps no end of readelf's output open,
// so that its reader sees the end of the output when readelf exits.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

extern char** environ;

namespace {

long long nowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// PATH without its first folder, where this program lies.
std::string pathAfterOurs() {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  auto colon = rest.find(':');
  return colon == std::string::npos ? "" : rest.substr(colon + 1);
}

}  // namespace

int main(int, char** argv) {
  long long started = nowNs();
  std::string path = pathAfterOurs();
  std::string real;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(at, end - at) + "/readelf";
    if (access(candidate.c_str(), X_OK) == 0) {
      real = candidate;
      break;
    }
    at = end + 1;
  }
  if (real.empty()) return 127;
  pid_t pid = 0;
  argv[0] = real.data();
  if (posix_spawn(&pid, real.c_str(), nullptr, nullptr, argv, environ) != 0) return 127;
  close(1);
  int status = 0;
  waitpid(pid, &status, 0);
  long long exited = nowNs();
  if (const char* log = std::getenv("BENCH_READELF_CLOCK")) {
    if (FILE* out = std::fopen(log, "a")) {
      std::fprintf(out, "start_ns=%lld\nexit_ns=%lld\n", started, exited);
      std::fclose(out);
    }
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
