// Writing the header file: created or replaced in place, and every way it
// can fail (before the open and after it) ends in false, with the target
// as it was.
#include "export/header_file.hpp"

#include "support/files.hpp"
#include "support/write_faults.hpp"
#include "util/unique.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kSmall = "\r\nDefine.l hLib_x\r\n";  // stays in the stream's buffer
const std::string kLarge(64 * 1024, 'P');                // goes past it

using testfiles::entries;
using testfiles::FileSizeLimit;
using testfiles::fillUp;
using testfiles::inChild;
using testfiles::kCannotSetUp;
using testfiles::onOwnTmpfs;
using testfiles::readFile;
using testfiles::writeFile;

class HeaderFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvane-header-file.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    for (auto& entry : fs::recursive_directory_iterator(dir_, ignored))
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
};

TEST_F(HeaderFileTest, CreatesAFileHoldingExactlyTheBytes) {
  for (const std::string* bytes : {&kSmall, &kLarge}) {
    fs::path file = dir_ / "new.pb";
    fs::remove(file);
    ASSERT_TRUE(HeaderFile::write(file, *bytes));
    EXPECT_EQ(readFile(file), *bytes);
  }
}

// An existing file is emptied and rewritten where it is: same inode, same
// mode, and a symbolic link is written through and stays a link.
TEST_F(HeaderFileTest, ReplacesAnExistingFileInPlace) {
  fs::path file = dir_ / "old.pb";
  writeFile(file, std::string(100000, 'x'));
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  ASSERT_TRUE(HeaderFile::write(file, kSmall));
  EXPECT_EQ(readFile(file), kSmall);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);

  fs::path link = dir_ / "link.pb";
  fs::create_symlink("old.pb", link);
  ASSERT_TRUE(HeaderFile::write(link, "through the link"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(file), "through the link");
}

TEST_F(HeaderFileTest, AFileThatCannotBeOpenedIsNotCreated) {
  writeFile(dir_ / "regular", "keep");
  fs::create_directory(dir_ / "folder.pb");
  fs::create_directory(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const bool root = geteuid() == 0;  // write permission does not stop root

  struct Case {
    const char* name;
    int error;
  } const cases[] = {
      {"missing/out.pb", ENOENT},
      {"regular/out.pb", ENOTDIR},
      {"folder.pb", EISDIR},
      {"locked/out.pb", EACCES},
  };
  const auto before = entries(dir_);  // to show that nothing is created
  for (const auto& c : cases) {
    if (c.error == EACCES && root) continue;
    errno = 0;
    EXPECT_FALSE(HeaderFile::write(dir_ / c.name, kSmall)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  EXPECT_EQ(entries(dir_), before);
  EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder.pb"));
  EXPECT_EQ(readFile(dir_ / "regular"), "keep");
}

// Targets made before a write, at the path given.
void noTarget(const fs::path&) {}
void danglingLink(const fs::path& p) { fs::create_symlink(p.filename().string() + ".missing", p); }
void sized(const fs::path& p, std::size_t size) { writeFile(p, std::string(size, 'o')); }
// A larger file whose start is a hole: the header needs room it does not have.
void sparse(const fs::path& p, std::size_t size) {
  writeFile(p, "");
  fs::resize_file(p, size - 4);
  std::ofstream(p, std::ios::binary | std::ios::app) << "tail";
}

constexpr int kReportedFailure = 0;
constexpr int kReportedSuccess = 1;

// Every kind of target the typed name can stand for, against the outcome:
// a new file, a regular file and a link to one are written; anything else is
// refused, keeps its kind, and gets not a byte. Each write runs in a child
// with a watchdog, so a write that would wait for a FIFO's reader fails the
// case instead of hanging the suite; the large header is past what a pipe
// holds, so a blocking write could not slip through.
TEST_F(HeaderFileTest, OnlyARegularFileIsWrittenAndNothingWaits) {
  // A reader on a FIFO, opened without waiting for a writer.
  UniqueFd reader;
  auto fifoWithReader = [&](const fs::path& p) {
    ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
    reader = UniqueFd(open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
  };
  UniqueFd socketFd;
  auto boundSocket = [&](const fs::path& p) {
    socketFd = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(p.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, p.c_str());
    ASSERT_EQ(bind(socketFd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  };
  const std::string old(100000, 'o');

  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // creates the target at the path
    bool written;
    fs::file_type kindAfter;  // what the name stands for afterwards (links followed)
  } const cases[] = {
      {"a new file", [](const fs::path&) {}, true, fs::file_type::regular},
      {"a regular file", [&](const fs::path& p) { writeFile(p, old); }, true, fs::file_type::regular},
      {"a link to a regular file",
       [&](const fs::path& p) {
         writeFile(p.string() + ".target", old);
         fs::create_symlink(p.filename().string() + ".target", p);
       },
       true, fs::file_type::regular},
      {"a link to a missing file", danglingLink, true, fs::file_type::regular},
      {"a FIFO without a reader", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false,
       fs::file_type::fifo},
      {"a FIFO with a reader", fifoWithReader, false, fs::file_type::fifo},
      {"a link to a FIFO with a reader",
       [&](const fs::path& p) {
         fifoWithReader(p.string() + ".target");
         fs::create_symlink(p.filename().string() + ".target", p);
       },
       false, fs::file_type::fifo},
      {"/dev/null, which takes every byte",
       [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, false, fs::file_type::character},
      {"/dev/full, which refuses every byte",
       [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, false, fs::file_type::character},
      {"a socket", boundSocket, false, fs::file_type::socket},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false, fs::file_type::directory},
  };
  for (const std::string* bytes : {&kSmall, &kLarge}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << bytes->size() << " bytes");
      fs::path target = dir_ / "out.pb";
      for (auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
      reader.reset();
      socketFd.reset();
      c.make(target);
      if (HasFatalFailure()) return;

      int result = inChild([&] {
        alarm(20);  // a watchdog only: the write returns at once or never
        return HeaderFile::write(target, *bytes) ? kReportedSuccess : kReportedFailure;
      });
      ASSERT_NE(result, -1) << "the write blocked (or crashed)";
      EXPECT_EQ(result, c.written ? kReportedSuccess : kReportedFailure);
      EXPECT_EQ(fs::status(target).type(), c.kindAfter);
      if (c.written) {
        EXPECT_EQ(readFile(target), *bytes);
      }
      if (reader) {
        char byte;
        EXPECT_LE(read(reader.get(), &byte, 1), 0) << "bytes reached the FIFO";
      }
    }
  }
}

// What the failing writes below leave where the header was to go.
struct Leftover {
  bool existed = false;
  std::string bytes;  // the old contents of an existing file
  ino_t inode = 0;

  static Leftover of(const fs::path& file) {
    Leftover before;
    struct stat status {};
    before.existed = stat(file.c_str(), &status) == 0;
    before.inode = status.st_ino;
    if (before.existed) before.bytes = readFile(file);
    return before;
  }
  // An existing file holds its bytes again in the same inode; a new one is
  // gone.
  bool untouched(const fs::path& file) const {
    Leftover after = of(file);
    if (!existed) return !after.existed;
    return after.existed && after.inode == inode && after.bytes == bytes;
  }
};

// The file-size limit cuts the write short once part of the header went out
// (its signal ignored, as a user's shell may arrange): false, an existing
// file holds its old bytes again, and a file the write made is gone, also
// one made where a dangling link points.
TEST_F(HeaderFileTest, AWriteCutShortByTheFileSizeLimitIsUndone) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&, std::size_t)> make;  // from the header's size
  } const cases[] = {
      {"a new file", [](const fs::path& p, std::size_t) { noTarget(p); }},
      {"a dangling link", [](const fs::path& p, std::size_t) { danglingLink(p); }},
      {"a smaller file", [](const fs::path& p, std::size_t size) { sized(p, size / 3); }},
      {"a larger file", [](const fs::path& p, std::size_t size) { sized(p, size * 3); }},
  };
  for (const std::string* bytes : {&kSmall, &kLarge}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << bytes->size() << " bytes");
      fs::path file = dir_ / "limited.pb";
      for (auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
      c.make(file, bytes->size());
      const Leftover before = Leftover::of(file);
      const auto names = entries(dir_);

      int result = inChild([&] {
        FileSizeLimit fsize(bytes->size() / 2);
        if (!fsize.ok()) return kCannotSetUp;
        return HeaderFile::write(file, *bytes) ? kReportedSuccess : kReportedFailure;
      });
      EXPECT_EQ(result, kReportedFailure);
      EXPECT_TRUE(before.untouched(file));
      EXPECT_EQ(entries(dir_), names);
    }
  }
}

// A full disk, for real: a small tmpfs in a mount namespace of a child, so
// no mount outlives the test, filled up after the target was made. The
// header's room is claimed before a byte is overwritten, so a target without
// it keeps every byte, and a new file is not left behind; a target that
// already holds the room is written. Needs the right to mount (root, usually).
TEST_F(HeaderFileTest, AWriteToAFullDiskLeavesTheTargetAsItWas) {
  constexpr int kAsExpected = 0, kWrongReport = 1, kNotWhole = 2, kChanged = 3;
  const std::size_t larger = kLarge.size() + 36 * 1024;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const std::string* bytes;
    bool fits;  // the target already holds the room the header needs
  } const cases[] = {
      {"a new file", noTarget, &kSmall, false},
      {"a new file", noTarget, &kLarge, false},
      {"a smaller file", [](const fs::path& p) { sized(p, 300); }, &kLarge, false},
      {"a larger file with a hole at its start", [&](const fs::path& p) { sparse(p, larger); },
       &kLarge, false},
      {"a larger file", [&](const fs::path& p) { sized(p, larger); }, &kLarge, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ", " << c.bytes->size() << " bytes");
    int result = onOwnTmpfs(dir_, "size=256k", [&] {
      const fs::path file = dir_ / "out.pb";
      c.make(file);
      const Leftover before = Leftover::of(file);
      fillUp(dir_ / "filler");
      if (HeaderFile::write(file, *c.bytes) != c.fits) return kWrongReport;
      if (c.fits) {
        bool whole = readFile(file) == *c.bytes && Leftover::of(file).inode == before.inode;
        return whole ? kAsExpected : kNotWhole;
      }
      return before.untouched(file) ? kAsExpected : kChanged;
    });
    if (result == kCannotSetUp) GTEST_SKIP() << "no right to mount a tmpfs here";
    const char* const failures[] = {
        "", c.fits ? "a header that fits was refused" : "a full disk was not reported",
        "the header was not written whole", "the target was changed or left behind"};
    ASSERT_NE(result, -1) << "the child crashed";
    EXPECT_EQ(result, kAsExpected) << failures[result];
  }
}

}  // namespace
