// Owners for the C resources Tolvane handles: g_free memory, GLib lists,
// GObject references, FILE streams and file descriptors. Each releases on
// scope exit.
#pragma once

#include <glib-object.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
// A string allocated by GLib (g_strdup, g_filename_to_utf8, ...).
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// A NULL-terminated string vector allocated by GLib (g_strfreev).
struct GStrvDeleter {
  void operator()(gchar** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvDeleter>;

// A list allocated by GLib whose elements it does not own (g_list_free).
struct GListDeleter {
  void operator()(GList* list) const { g_list_free(list); }
};
using GListPtr = std::unique_ptr<GList, GListDeleter>;

struct GObjectDeleter {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
// One reference to a GObject, dropped with g_object_unref.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// A stream read with std::fopen, closed with std::fclose (whose answer a
// stream written to needs checked, which this owner does not do).
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One file descriptor, closed on destruction; movable, not copyable.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};
