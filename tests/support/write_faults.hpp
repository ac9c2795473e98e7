// Real ways for a write to fail, for the tests of the export: a file-size
// limit, and a child process with a small file system of its own that can
// be filled up.
#pragma once

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

// Exit status of a child that could not arrange its fault (no right to
// mount, say): the test is skipped rather than failed.
inline constexpr int kCannotSetUp = 77;

// The process's file-size limit, with the signal it raises ignored (as a
// user's shell may arrange), so that a write beyond it fails instead;
// restored when the guard goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, saved_.rlim_max};
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_ {};
  void (*savedSignal_)(int) = SIG_DFL;
  bool ok_ = false;
};

// Runs `body` in a child process and returns its exit status (or -1 when it
// did not exit normally).
template <class Body>
int inChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs `body` in a child process with a mount namespace of its own and a
// tmpfs of `size` ("size=64k") on `folder`, so that no mount outlives the
// test; its exit status, or kCannotSetUp without the right to mount (root,
// usually).
template <class Body>
int onOwnTmpfs(const std::filesystem::path& folder, const char* size, Body body) {
  return inChild([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, size) != 0)
      return kCannotSetUp;
    return body();
  });
}

// Writes to `file` until its file system has no room left.
inline void fillUp(const std::filesystem::path& file) {
  std::ofstream filler(file, std::ios::binary);
  const std::string chunk(4096, 'f');
  while (filler.write(chunk.data(), chunk.size())) filler.flush();
}

}  // namespace testfiles
