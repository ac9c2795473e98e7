#include "export/header_file.hpp"

#include "util/unique.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HeaderFile {

namespace {

// Writes all of `bytes` to `fd`, going on after short writes and signals.
bool writeAll(int fd, const std::string& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool write(const std::string& fileName, const std::string& bytes) {
  // O_NONBLOCK: a FIFO without a reader fails the open (ENXIO) instead of
  // waiting for one. O_NOCTTY: a terminal never becomes ours. No O_TRUNC: the
  // target is judged on the opened descriptor first, so nothing can swap it
  // between the check and the write, and a refused target is left as it was.
  UniqueFd fd(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return false;
  struct stat target {};
  if (::fstat(fd.get(), &target) != 0) return false;
  if (!S_ISREG(target.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (::ftruncate(fd.get(), 0) != 0) return false;

  // A short write (a full disk, the file-size limit) and a failed close both
  // mean the header is not on disk whole; the file is closed in every case.
  bool written = writeAll(fd.get(), bytes);
  bool closed = ::close(fd.release()) == 0;
  return written && closed;
}

}  // namespace HeaderFile
