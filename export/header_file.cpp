#include "export/header_file.hpp"

#include "util/unique.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HeaderFile {

namespace {

// O_NONBLOCK: a FIFO never makes the open wait for its other end. O_NOCTTY:
// a terminal never becomes ours. No O_TRUNC anywhere: the target is judged
// on the opened descriptor first, so nothing can swap it between the check
// and the write, and a refused or failed target keeps its bytes.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// As many dangling links followed as the kernel follows in one path.
constexpr int kMaxLinks = 40;

struct Target {
  UniqueFd fd;
  bool readable = false;  // the old bytes can be saved for a rollback
  std::string created;    // the path of the file this call created, or empty
};

// Where the symbolic link `path` points, taken from the link's folder; empty
// when `path` is not a link.
std::string linkTarget(const std::string& path) {
  char target[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) return {};
  return (std::filesystem::path(path).parent_path() / std::string(target, n)).string();
}

// Opens `path` for writing, and for reading where it may be read; creates
// it when it is missing, following a dangling link to where it points so
// that the file made is known and can be removed again.
std::optional<Target> openTarget(std::string path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    int fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
    if (fd >= 0) return Target{UniqueFd(fd), true, {}};
    if (errno == EACCES) {
      // Write permission alone: the file can be rewritten but its old
      // bytes not saved; the reservation is its only guard.
      fd = ::open(path.c_str(), O_WRONLY | kOpenFlags);
      if (fd >= 0) return Target{UniqueFd(fd), false, {}};
    }
    if (errno != ENOENT) return std::nullopt;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
    if (fd >= 0) return Target{UniqueFd(fd), true, path};
    if (errno != EEXIST) return std::nullopt;
    // The name is there yet led nowhere: a link to a missing file (the file
    // is made where it points), or a file made meanwhile (opened next time).
    if (std::string next = linkTarget(path); !next.empty()) path = next;
  }
  errno = ELOOP;
  return std::nullopt;
}

// Reads the first `size` bytes of `fd` into `saved`.
bool readStart(int fd, std::size_t size, std::string& saved) {
  saved.resize(size);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, saved.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `bytes` from the start of `fd`, going on after short writes and
// signals; `written` counts what reached the file, also on failure.
bool writeAll(int fd, const std::string& bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Claims the disk room for the first `size` bytes (the length unchanged)
// before anything is overwritten, so that a full disk fails here with the
// file untouched; holes inside an existing file are claimed too. A file
// system that cannot reserve leaves the check to the write.
bool reserve(int fd, std::size_t size) {
  if (size == 0) return true;
  int result;
  do result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  while (result != 0 && errno == EINTR);
  return result == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Puts an existing file back as it was: the saved bytes over what was
// overwritten, the old length, and the room reserved past it released.
void rollBack(int fd, const std::string& saved, std::size_t written, off_t oldSize,
              std::size_t newSize) {
  std::size_t unused = 0;
  writeAll(fd, saved.substr(0, std::min(written, saved.size())), unused);
  if (::ftruncate(fd, oldSize) != 0) return;
  if (static_cast<off_t>(newSize) > oldSize)
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, oldSize,
                static_cast<off_t>(newSize) - oldSize);
  ::fdatasync(fd);
}

// Removes the file this call created at `path`, unless the name has come to
// stand for another file meanwhile.
void removeCreated(const std::string& path, const struct stat& made) {
  struct stat now {};
  if (::lstat(path.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
    ::unlink(path.c_str());
}

}  // namespace

bool write(const std::string& fileName, const std::string& bytes) {
  std::optional<Target> target = openTarget(fileName);
  if (!target) return false;
  const int fd = target->fd.get();
  struct stat before {};
  if (::fstat(fd, &before) != 0) return false;
  if (!S_ISREG(before.st_mode)) {
    errno = EINVAL;
    return false;
  }

  // Only the part about to be overwritten is saved: the old tail past the
  // new length stays on disk until the new bytes are safely there.
  const off_t oldSize = before.st_size;
  std::string saved;
  if (target->readable && !readStart(fd, std::min<std::size_t>(oldSize, bytes.size()), saved))
    return false;

  // A short write (a full disk, the file-size limit) or a failed sync means
  // the header is not on disk whole. The sync comes before the old tail is
  // cut, so that a late failure can still be undone.
  std::size_t written = 0;
  bool done = reserve(fd, bytes.size()) && writeAll(fd, bytes, written) && ::fdatasync(fd) == 0 &&
              (static_cast<off_t>(bytes.size()) >= oldSize || ::ftruncate(fd, bytes.size()) == 0);
  if (!done) {
    const int error = errno;
    if (target->created.empty()) {
      rollBack(fd, saved, written, oldSize, bytes.size());
    } else {
      target->fd.reset();
      removeCreated(target->created, before);
    }
    errno = error;
    return false;
  }
  return ::close(target->fd.release()) == 0;
}

}  // namespace HeaderFile
