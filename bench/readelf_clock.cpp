// Stands in for readelf on PATH while the bench watches an import from
// outside: notes when readelf started and when it exited, on the monotonic
// clock that bench_drawn_watch reads, and is readelf otherwise. The real
// readelf is the one PATH names after this program's own folder; the
// times go, one "start_ns=" and one "exit_ns=" line, to the file named by
// BENCH_READELF_CLOCK.
//
// The stand-in costs the import as little as it can: it is linked
// statically, so that it starts without loading libraries, and it becomes
// readelf itself (exec, same process), so that the program lists and
// reaps the real readelf as ever. The exit is seen by a small watch
// process forked before the exec, which waits on a pidfd of the process
// that is becoming readelf and keeps no end of readelf's output open.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long long nowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The first readelf on PATH after its first folder, where this program
// lies; false when there is none.
bool findRealReadelf(char* found, std::size_t size) {
  const char* path = std::getenv("PATH");
  const char* rest = path ? std::strchr(path, ':') : nullptr;
  while (rest && *rest) {
    const char* start = rest + 1;
    const char* end = std::strchr(start, ':');
    std::size_t length = end ? static_cast<std::size_t>(end - start) : std::strlen(start);
    if (std::snprintf(found, size, "%.*s/readelf", static_cast<int>(length), start) <
            static_cast<int>(size) &&
        access(found, X_OK) == 0)
      return true;
    rest = end;
  }
  return false;
}

// In the watch process: waits until the process behind `pidfd` has
// exited, then writes both times.
[[noreturn]] void watchExit(int pidfd, long long started) {
  for (int fd = 0; fd < 3; ++fd) close(fd);
  pollfd waiting{pidfd, POLLIN, 0};
  while (poll(&waiting, 1, -1) < 0) {
  }
  long long exited = nowNs();
  if (const char* log = std::getenv("BENCH_READELF_CLOCK")) {
    int out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out >= 0) {
      char line[96];
      int length = std::snprintf(line, sizeof line, "start_ns=%lld\nexit_ns=%lld\n", started, exited);
      if (write(out, line, static_cast<std::size_t>(length)) < 0) {
      }
      close(out);
    }
  }
  _exit(0);
}

}  // namespace

int main(int, char** argv) {
  long long started = nowNs();
  char real[4096];
  if (!findRealReadelf(real, sizeof real)) return 127;
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
  if (pidfd >= 0) {
    pid_t watch = fork();
    if (watch == 0) watchExit(pidfd, started);
    close(pidfd);
  }
  argv[0] = real;
  execv(real, argv);
  return 127;
}
