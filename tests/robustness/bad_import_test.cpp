// The import on paths a careless or hostile user can pick and on a readelf
// that dies before its listing is done: every outcome is a whole list, an
// empty one or the old one, never a part of a listing.
#include "import/child_state.hpp"
#include "import/import_window_test.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

void PrintTo(const FunctionRow& row, std::ostream* out) {
  *out << testing::PrintToString(row.name);
}

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNoBox;
const std::vector<std::string> kNotFound = {"SO-File not found."};
const std::vector<std::string> kCutShort = {
    "readelf was stopped before it finished the listing. No functions were imported."};

using testfiles::readFile;
using testfiles::writeFile;

// The name of a process, as /proc gives it.
std::string commandOf(int pid) {
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  return name;
}

class BadImportTest : public ImportWindowTest {
 protected:
  BadImportTest() : ImportWindowTest("tolvane-bad-import") {}

  void SetUp() override {
    ImportWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // What the fixture library gives from its usual path.
    ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
    fixtureRows_ = rows();
    ASSERT_GT(fixtureRows_.size(), 20u);
  }

  fs::path copyOfFixture(const fs::path& path) {
    fs::copy_file(TOLVANE_IMPORT_FIXTURE, path);
    return path;
  }

  std::vector<FunctionRow> fixtureRows_;
};

// A path of exactly `length` bytes below `dir`, made of folders of 200
// characters (created when `create`) and a file name that fills up the rest.
fs::path longPath(const fs::path& dir, std::size_t length, bool create = true) {
  fs::path path = dir;
  while (length - path.string().size() > 250) path /= std::string(199, 'd');
  if (create) fs::create_directories(path);
  std::size_t rest = length - path.string().size() - 1;
  return path / (std::string(rest - 3, 'f') + ".so");
}

TEST_F(BadImportTest, OddPaths) {
  enum Outcome { kListed, kEmpty, kKept };
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> boxes;
    Outcome outcome;
  };
  const std::string elf = readFile(TOLVANE_IMPORT_FIXTURE);
  writeFile(dir_ / "notes.txt", "Just some text,\nnot an object file.\n");
  writeFile(dir_ / "header-only.so", elf.substr(0, 64));
  writeFile(dir_ / "first-half.so", elf.substr(0, elf.size() / 2));
  writeFile(dir_ / "all-but-the-end.so", elf.substr(0, elf.size() - 100));
  const Case cases[] = {
      // readelf lists nothing of these: an empty list and no message.
      {"a text file", (dir_ / "notes.txt").string(), kNoBox, kEmpty},
      {"an ELF header alone", (dir_ / "header-only.so").string(), kNoBox, kEmpty},
      {"half an ELF file", (dir_ / "first-half.so").string(), kNoBox, kEmpty},
      {"an ELF file without its last bytes", (dir_ / "all-but-the-end.so").string(), kNoBox,
       kEmpty},
      // Any byte but "/" and NUL can be part of a file's name.
      {"a line feed", copyOfFixture(dir_ / "lib\nwith a line feed.so").string(), kNoBox, kListed},
      {"bytes that are not UTF-8", copyOfFixture(dir_ / "caf\xe9 \xff\xfe.so").string(), kNoBox,
       kListed},
      {"a leading \"-\" below a folder", copyOfFixture(dir_ / "-s").string(), kNoBox, kListed},
      {"4,000 characters", copyOfFixture(longPath(dir_ / "long", 4000)).string(), kNoBox,
       kListed},
      // Names the system refuses: the file test fails, the old rows stay.
      {"a path longer than the system takes", longPath(dir_ / "longer", 5000, false).string(),
       kNotFound, kKept},
      {"a name longer than the system takes", (dir_ / std::string(300, 'n')).string(), kNotFound,
       kKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
    MainWindow::functionList().setCellText(1, 1, "kept.l");

    EXPECT_EQ(import(c.path), c.boxes);
    switch (c.outcome) {
      case kListed:
        EXPECT_EQ(rows(), fixtureRows_);
        break;
      case kEmpty:
        EXPECT_EQ(rows(), std::vector<FunctionRow>());
        break;
      case kKept:
        EXPECT_EQ(MainWindow::functionList().count(), static_cast<int>(fixtureRows_.size()));
        EXPECT_EQ(MainWindow::functionList().cellText(1, 1), "kept.l");
        break;
    }
    // The program keeps the name's own bytes; the field shows it as UTF-8.
    EXPECT_EQ(MainWindow::pathFieldText(), c.path);
    const char* shown =
        gtk_entry_get_text(GTK_ENTRY(MainWindow::control(MainWindow::Control::PathField)));
    EXPECT_TRUE(g_utf8_validate(shown, -1, nullptr));
  }
}

TEST_F(BadImportTest, ReadelfThatDiesBeforeTheEnd) {
  struct Case {
    const char* readelf;
    bool killedFromOutside;  // by the test, while it waits with its output open
    std::vector<std::string> boxes;
    bool partKept;
  };
  const Case cases[] = {
      {"killed", true, kCutShort, false},
      {"terminated", false, kCutShort, false},
      // An exit status says nothing about the listing: readelf exits 1
      // after errors it went on from, and 0 after some that cut a file's
      // listing short. What it wrote is listed.
      {"fails-after-part", false, kNoBox, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readelf);
    setenv("PATH", path_.c_str(), 1);
    ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
    useFakeReadelf(c.readelf);

    // The import blocks this thread; another one finds the fake readelf
    // once it waits (it has become "sleep") and kills it.
    std::thread killer;
    if (c.killedFromOutside) {
      killer = std::thread([] {
        for (int tries = 0; tries < 10000; ++tries) {
          for (const auto& child : childstate::children()) {
            if (commandOf(child.pid) == "sleep") {
              kill(child.pid, SIGKILL);
              return;
            }
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
    }
    std::vector<std::string> boxes = import(TOLVANE_IMPORT_FIXTURE);
    if (killer.joinable()) killer.join();

    EXPECT_EQ(boxes, c.boxes);
    std::vector<FunctionRow> listed = rows();
    if (c.partKept) {
      ASSERT_FALSE(listed.empty());
      ASSERT_LT(listed.size(), fixtureRows_.size());
      EXPECT_EQ(listed, std::vector<FunctionRow>(fixtureRows_.begin(),
                                                 fixtureRows_.begin() + listed.size()));
    } else {
      EXPECT_EQ(listed, std::vector<FunctionRow>()) << "neither the old rows nor a part";
    }
  }
}

}  // namespace
