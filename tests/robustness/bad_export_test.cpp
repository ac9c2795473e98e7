// The export's file and text on what a careless or hostile user can give
// it: odd output names, a read-only file system, a write that fails after
// an existing file was opened, and line breaks inside the copied texts.
#include "export/extension_rule.hpp"
#include "export/header_builder.hpp"
#include "export/header_file.hpp"
#include "support/files.hpp"
#include "support/write_faults.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/mount.h>

namespace {

namespace fs = std::filesystem;

using testfiles::entries;
using testfiles::FileSizeLimit;
using testfiles::fillUp;
using testfiles::inChild;
using testfiles::kCannotSetUp;
using testfiles::onOwnTmpfs;
using testfiles::readFile;
using testfiles::writeFile;

const std::string kHeader = HeaderBuilder::encode(
    HeaderBuilder::build("/usr/lib/libdemo.so.1", {{true, "demo_open", "name.s", "Long"}}));
const std::string kOldContent(300, 'o');

class BadExportTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvane-bad-export.XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// Any byte but "/" and NUL may stand in the name typed into the save dialog:
// the file is written under exactly that name, with ".pb" after it.
TEST_F(BadExportTest, OddOutputNamesAreWrittenAsTheyStand) {
  const std::string names[] = {
      "with  blanks",
      "with \"double quotes\"",
      "-W",
      "line\nfeed",
      "caf\xe9 \xff\xfe",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string file = ExtensionRule::withHeaderExtension((dir_ / name).string(), 0);
    EXPECT_EQ(file, (dir_ / name).string() + ".pb");
    ASSERT_TRUE(HeaderFile::write(file, kHeader));
    EXPECT_EQ(readFile(file), kHeader);
    EXPECT_EQ(entries(dir_), std::vector<std::string>{name + ".pb"});
    fs::remove(file);
  }

  // 4,000 characters: within what the system takes, and written; beyond
  // it, reported, and nothing is created.
  fs::path folder = dir_;
  while (folder.string().size() < 3700) folder /= std::string(199, 'd');
  fs::create_directories(folder);
  std::string chosen = (folder / std::string(4000 - folder.string().size() - 1, 'n')).string();
  ASSERT_EQ(chosen.size(), 4000u);
  std::string file = ExtensionRule::withHeaderExtension(chosen, 1);
  ASSERT_TRUE(HeaderFile::write(file, kHeader));
  EXPECT_EQ(readFile(file), kHeader);
  fs::path tooLong = folder / std::string(200, 'n') / std::string(200, 'n');
  EXPECT_FALSE(HeaderFile::write(tooLong.string() + ".pb", kHeader));
  EXPECT_FALSE(fs::exists(folder / std::string(200, 'n')));
}

// A folder on a file system mounted read-only: closed to root as well, for
// whom write permissions do not count. The existing file keeps its content.
TEST_F(BadExportTest, AReadOnlyFileSystemIsReported) {
  int result = onOwnTmpfs(dir_, "size=1m", [&] {
    writeFile(dir_ / "old.pb", kOldContent);
    if (mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return kCannotSetUp;
    bool created = HeaderFile::write(dir_ / "new.pb", kHeader);
    bool replaced = HeaderFile::write(dir_ / "old.pb", kHeader);
    bool kept = readFile(dir_ / "old.pb") == kOldContent && !fs::exists(dir_ / "new.pb");
    return !created && !replaced && kept ? 0 : 1;
  });
  if (result == kCannotSetUp) GTEST_SKIP() << "no right to mount a tmpfs here";
  EXPECT_EQ(result, 0);
}

// Opened fine, then the write fails: the failure is reported and the
// existing file keeps its content, never part of a header.
TEST_F(BadExportTest, AFailureAfterAnExistingFileWasOpenedIsReported) {
  const std::string large(200 * 1024, 'P');  // goes past the stream's buffer

  // The file-size limit (its signal ignored, as a shell may have set it).
  for (const std::string* bytes : {&kHeader, &large}) {
    fs::path file = dir_ / "limited.pb";
    writeFile(file, kOldContent);
    int result = inChild([&] {
      FileSizeLimit limit(bytes->size() / 2);
      if (!limit.ok()) return kCannotSetUp;
      return HeaderFile::write(file, *bytes) ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << bytes->size() << " bytes: not reported";
    EXPECT_EQ(readFile(file), kOldContent) << bytes->size() << " bytes";
  }

  // A file system that fills up while the existing file is rewritten.
  int result = onOwnTmpfs(dir_, "size=64k", [&] {
    writeFile(dir_ / "old.pb", kOldContent);
    fillUp(dir_ / "filler");
    // The old content's block is all the room there is.
    if (HeaderFile::write(dir_ / "old.pb", large)) return 1;
    return readFile(dir_ / "old.pb") == kOldContent ? 0 : 2;
  });
  if (result == kCannotSetUp) GTEST_SKIP() << "no right to mount a tmpfs here";
  EXPECT_NE(result, 1) << "a full file system was not reported";
  EXPECT_EQ(result, 0) << "the old file lost its content";
}

// Copied texts are not checked, but a line break inside one would break
// the file's lines: a parameter list pasted with a line feed, a library
// whose file name holds a CR or LF.
TEST_F(BadExportTest, LineBreaksInsideTextsKeepTheLinesWhole) {
  const std::vector<FunctionRow> rows = {
      {true, "f", "a.l,\nb.l", "Long"},
      {true, "g\r", "x.s\r\n", "Word"},
      {false, "h\n", "", "Long"},
  };
  for (const char* path : {"/tmp/lib\nline.so", "/tmp/lib\rcr.so", "/tmp/\r\nlibboth.so"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(path)));
    std::string file = HeaderBuilder::encode(HeaderBuilder::build(path, rows));
    std::size_t lines = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (file[i] == '\r') {
        ASSERT_EQ(file[i + 1], '\n') << "a CR alone at byte " << i;
      }
      if (file[i] == '\n') {
        ASSERT_GT(i, 0u);
        ASSERT_EQ(file[i - 1], '\r') << "an LF alone at byte " << i;
        ++lines;
      }
    }
    EXPECT_EQ(lines, 2u * 2 + 8) << "two prototypes, the block of six, two empty lines, two bindings";
  }
}

}  // namespace
