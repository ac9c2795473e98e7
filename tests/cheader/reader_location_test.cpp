// Where the program looks for the header reader: the installed layout
// first, then beside itself; and a fill when there is none, as for this
// test, which is built in a folder without one.
#include "cheader/c_header_fill.hpp"
#include "cheader/reader_process.hpp"

#include "support/files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class ReaderLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "libexec/tolvane");
  }

  // A file at `relative` below the root, executable or not.
  fs::path place(const std::string& relative, bool executable) {
    fs::path path = root_ / relative;
    testfiles::writeFile(path, "#!/bin/sh\n");
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  std::optional<std::string> found() {
    std::optional<std::string> path = ReaderProcess::readerFor((root_ / "bin").string());
    if (path) return fs::weakly_canonical(*path).string();
    return std::nullopt;
  }

  testfiles::TempFolder scratch_{"tolvane-reader-location"};
  const fs::path& root_ = scratch_.path();
};

TEST_F(ReaderLocation, TheInstalledReaderComesBeforeTheOneBeside) {
  fs::path installed = place("libexec/tolvane/tolvane-header-reader", true);
  fs::path beside = place("bin/tolvane-header-reader", true);
  EXPECT_EQ(found(), installed.string());
  fs::remove(installed);
  EXPECT_EQ(found(), beside.string());
}

TEST_F(ReaderLocation, OnlyAnExecutableFileIsAReader) {
  EXPECT_EQ(found(), std::nullopt);
  place("libexec/tolvane/tolvane-header-reader", false);
  fs::create_directories(root_ / "bin/tolvane-header-reader");
  EXPECT_EQ(found(), std::nullopt);
  fs::remove(root_ / "bin/tolvane-header-reader");
  fs::path beside = place("bin/tolvane-header-reader", true);
  EXPECT_EQ(found(), beside.string());
}

TEST_F(ReaderLocation, WithoutAReaderTheFillIsAnError) {
  fs::path header = root_ / "any.h";
  testfiles::writeFile(header, "int fx_int(int i);\n");
  CHeaderFill::Filling filling =
      CHeaderFill::fill({{true, "fx_int", "", "Long"}}, "/usr/lib/libfx.so.1", header);
  EXPECT_FALSE(filling.filled);
  EXPECT_EQ(filling.message,
            "The C header reader (tolvane-header-reader) cannot be found or started.");
  EXPECT_TRUE(filling.changes.empty());
}

}  // namespace
