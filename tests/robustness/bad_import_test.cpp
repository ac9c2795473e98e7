// The import on paths a careless or hostile user can pick and on a readelf
// that dies before its listing is done: every outcome is a whole list, an
// empty one or the old one, never a part of a listing.
#include "app/event_wait.hpp"
#include "import/import_window_test.hpp"
#include "support/child_state.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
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
const std::vector<std::string> kOutOfMemory = {
    "There is not enough memory for the listing. No functions were imported."};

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

// A size of this process from /proc/self/status in KiB: "VmRSS" resident
// now, "VmHWM" the most resident since the last resetPeakResident.
long statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A copy of the fixture library whose .dynsym section header claims
// `entries` entries. The file is made as long as the claim needs, with a
// hole, so that readelf believes it while it takes the fixture's few blocks
// on disk.
fs::path claimingCopy(const fs::path& path, std::uint64_t entries) {
  std::string elf = readFile(TOLVANE_IMPORT_FIXTURE);
  Elf64_Ehdr header;
  std::memcpy(&header, elf.data(), sizeof header);
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    std::size_t at = header.e_shoff + i * std::size_t{header.e_shentsize};
    Elf64_Shdr section;
    std::memcpy(&section, elf.data() + at, sizeof section);
    if (section.sh_type != SHT_DYNSYM) continue;
    section.sh_size = entries * section.sh_entsize;
    std::memcpy(elf.data() + at, &section, sizeof section);
    writeFile(path, elf);
    fs::resize_file(path, std::max<std::uint64_t>(elf.size(), section.sh_offset + section.sh_size));
    return path;
  }
  ADD_FAILURE() << "the fixture has no .dynsym";
  return path;
}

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

namespace {

// Whatever size readelf announces for a table, the import costs what the
// listed rows need and no more: nothing is reserved or laid out for entries
// the file cannot hold, however large it claims to be.
TEST_F(BadImportTest, AnnouncedCountsCostNoMoreThanTheListedRows) {
  // readelf believes the claim, as the file looks long enough, and fails to
  // allocate the table: the title stays, the rows of .symtab follow.
  const fs::path claiming = claimingCopy(dir_ / "claims-3e9.so", 3'000'000'000);
  const auto symtab = std::find_if(fixtureRows_.begin(), fixtureRows_.end(), [](const auto& row) {
    return row.name == "deregister_tm_clones";
  });
  ASSERT_NE(symtab, fixtureRows_.end());
  const std::vector<FunctionRow> symtabRows(symtab, fixtureRows_.end());
  // A 256 MB file that is nothing but a hole, for the announcing readelf.
  const fs::path hole = dir_ / "hole.so";
  writeFile(hole, "");
  fs::resize_file(hole, 256 << 20);
  auto functions = [](int count) {
    std::vector<FunctionRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back({false, "f" + std::to_string(i), "", "Long"});
    return rows;
  };

  struct Case {
    const char* what;
    fs::path path;
    const char* tables;  // for the announcing readelf; the real one when null
    std::vector<FunctionRow> rows;
  };
  const Case cases[] = {
      {"real readelf, .dynsym claims 3e9 entries", claiming, nullptr, symtabRows},
      {"2^31 - 1 announced, 3 listed", hole, "2147483647:3", functions(3)},
      {"2^64 - 1 announced, 3 listed", hole, "18446744073709551615:3", functions(3)},
      {"beyond 2^64 announced, 3 listed", hole, "99999999999999999999999:3", functions(3)},
      {"a claim in every table", hole, "2147483647:2 2147483647:1", functions(3)},
  };
  FunctionList& list = MainWindow::functionList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("PATH", path_.c_str(), 1);
    ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
    if (c.tables) {
      setenv("PATH", (std::string(TOLVANE_ANNOUNCING_READELF_DIR) + ":" + path_).c_str(), 1);
      setenv("TOLVANE_FAKE_TABLES", c.tables, 1);
    }
    EventWait::processPending();
    const long before = statusKiB("VmRSS");
    resetPeakResident();

    EXPECT_EQ(import(c.path.string()), kNoBox);
    EventWait::processPending();
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(list.view()), nullptr),
              static_cast<int>(c.rows.size()));
    // A few rows take a few KiB; every row laid out or made room for
    // beyond them would show by the million.
    EXPECT_LT(statusKiB("VmHWM"), before + 64 * 1024);
  }
  unsetenv("TOLVANE_FAKE_TABLES");
}

}  // namespace
