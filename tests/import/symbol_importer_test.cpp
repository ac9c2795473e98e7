// The import in the real main window: a library built by the test build,
// listed by the real readelf into the real list; the file test; fake
// readelf programs on PATH; and what 100 imports leave behind.
#include "app/event_wait.hpp"
#include "import/import_window_test.hpp"
#include "support/child_state.hpp"
#include "support/row_print.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The rows that the fixture library gives, in readelf's order: first its
// dynamic symbol table, then its full one.
const std::vector<std::string> kFixtureNames = {
    // .dynsym: exported names, all versioned, listed under their base name.
    "versioned_call", "old_versioned_call", "tolvane_fixture_a_rather_long_function_name",
    "pbx", "caf\xc3\xa9_open", "new_versioned_call", "sysinfo", "fixture_weak_hook", "mainloop",
    "_sysx", "price_in_\xe2\x82\xac", "_init_table", "sys", "fixture_calls_helper",
    // .symtab: local functions of the start files and the library, then the
    // exported ones again, some with the version in their names.
    "deregister_tm_clones", "register_tm_clones", "__do_global_dtors_aux", "frame_dummy",
    "fixture_static_helper", "fixture_ifunc_target", "fixture_ifunc_resolver",
    "fixture_hidden_function", "new_versioned_call", "_init_table", "sysinfo",
    "fixture_weak_hook", "sys", "versioned_call", "mainloop", "pbx", "caf\xc3\xa9_open", "_sysx",
    "old_versioned_call", "fixture_calls_helper", "price_in_\xe2\x82\xac",
    "tolvane_fixture_a_rather_long_function_name"};

std::vector<FunctionRow> rowsOf(const std::vector<std::string>& names) {
  std::vector<FunctionRow> rows;
  for (const auto& name : names) rows.push_back({false, name, "", "Long"});
  return rows;
}

class SymbolImporterTest : public ImportWindowTest {
 protected:
  SymbolImporterTest() : ImportWindowTest("tolvane-import") {}

  fs::path copyOfFixture(const std::string& name) {
    fs::path copy = dir_ / name;
    fs::copy_file(TOLVANE_IMPORT_FIXTURE, copy);
    return copy;
  }

};

// Polls until this process has no child left, running or defunct, without
// iterating the main loop.
bool noChildrenSoon() {
  gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < deadline) {
    if (childstate::children().empty()) return true;
    g_usleep(2000);
  }
  for (const auto& child : childstate::children())
    ADD_FAILURE() << "child " << child.pid << " left in state " << child.state;
  return false;
}

const std::vector<std::string> kNoBox;
const std::vector<std::string> kNotFound = {"SO-File not found."};
const std::vector<std::string> kNoReadelf = {
    "readelf could not be started. Please install GNU binutils."};

TEST_F(SymbolImporterTest, RealLibraryGivesEveryFunctionItDefinesInOrder) {
  EXPECT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
  EXPECT_EQ(rows(), rowsOf(kFixtureNames));
  EXPECT_EQ(MainWindow::functionList().selectedIndex(), -1);
}

TEST_F(SymbolImporterTest, PathsReachReadelfAsTheyStand) {
  // Blanks, double quotes and a leading "-" are part of the file's name.
  fs::path quoted = copyOfFixture("lib with  blanks and \"double quotes\".so");
  EXPECT_EQ(import(quoted.string()), kNoBox);
  EXPECT_EQ(rows(), rowsOf(kFixtureNames));

  copyOfFixture("-W.so");
  char cwd[PATH_MAX];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  MainWindow::functionList().clear();
  auto boxes = import("-W.so");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(boxes, kNoBox);
  EXPECT_EQ(rows(), rowsOf(kFixtureNames));
}

TEST_F(SymbolImporterTest, FileTest) {
  std::ofstream(dir_ / "empty.so");
  fs::create_directory(dir_ / "folder.so");
  fs::create_symlink(TOLVANE_IMPORT_FIXTURE, dir_ / "link.so");
  fs::create_symlink(dir_ / "gone.so", dir_ / "dangling.so");
  enum Outcome { kKept, kEmptied, kRelisted };
  struct Case {
    std::string path;
    std::vector<std::string> boxes;
    Outcome list;
  };
  const Case cases[] = {
      // The rows and their edits stay.
      {(dir_ / "missing.so").string(), kNotFound, kKept},
      {"", kNotFound, kKept},
      {(dir_ / "folder.so").string(), kNotFound, kKept},
      {(dir_ / "folder.so/").string(), kNotFound, kKept},
      {(dir_ / "dangling.so").string(), kNotFound, kKept},
      // readelf cannot list it: no rows and no box.
      {(dir_ / "empty.so").string(), kNoBox, kEmptied},
      // Links are followed.
      {(dir_ / "link.so").string(), kNoBox, kRelisted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
    FunctionList& list = MainWindow::functionList();
    list.setCellText(2, 1, "name.s,flags.l");
    list.setCellText(3, 2, "String");

    EXPECT_EQ(import(c.path), c.boxes);
    switch (c.list) {
      case kKept:
        EXPECT_EQ(list.count(), static_cast<int>(kFixtureNames.size()));
        EXPECT_EQ(list.cellText(2, 1), "name.s,flags.l");
        EXPECT_EQ(list.cellText(3, 2), "String");
        break;
      case kEmptied:
        EXPECT_EQ(list.count(), 0);
        break;
      case kRelisted:
        EXPECT_EQ(rows(), rowsOf(kFixtureNames));
        break;
    }
    EXPECT_EQ(MainWindow::pathFieldText(), c.path);
  }
}

TEST_F(SymbolImporterTest, ImportingAgainReplacesEveryRowAndEdit) {
  ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
  FunctionList& list = MainWindow::functionList();
  list.setCellText(0, 1, "a.l");
  list.setCellText(1, 2, "Quad");
  gui::selectRow(list, 1);

  ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
  EXPECT_EQ(rows(), rowsOf(kFixtureNames));
  EXPECT_EQ(list.selectedIndex(), -1);
}

TEST_F(SymbolImporterTest, FakeReadelfOutputs) {
  struct Case {
    const char* readelf;  // a folder of tests/import/fake-readelf, or none
    std::vector<std::string> boxes;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {nullptr, kNoReadelf, {}},
      {"silent", kNoBox, {}},
      {"invalid-bytes",
       kNoBox,
       {"bad\xef\xbf\xbd" "byte", "cut\xef\xbf\xbdshort", "caf\xc3\xa9_open",
        "after_the_bad_bytes", "cut_at_end\xef\xbf\xbd"}},
      {"no-final-newline", kNoBox, {"first_row", "last_row"}},
      {"huge", kNoBox, {"first_function", "last_function"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readelf ? c.readelf : "no readelf on PATH");
    // Rows from before must go in every case: the list is cleared first.
    setenv("PATH", path_.c_str(), 1);
    ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
    if (c.readelf)
      useFakeReadelf(c.readelf);
    else
      setenv("PATH", dir_.c_str(), 1);

    EXPECT_EQ(import(TOLVANE_IMPORT_FIXTURE), c.boxes);
    EXPECT_EQ(rows(), rowsOf(c.names));
  }
}

// A large listing lets the view get its rows ready while readelf still
// writes, from the size the first table announces. Whatever that size, the
// list and its view end up with exactly the rows listed, or none when the
// listing fails.
TEST_F(SymbolImporterTest, AnnouncedSizesNeverShowInTheRows) {
  // A file large enough for the sizes announced below, but not for a
  // trillion entries: no table of it could hold that many.
  fs::path library = dir_ / "large.so";
  std::ofstream(library).close();
  fs::resize_file(library, 4 << 20);
  struct Case {
    const char* tables;  // ANNOUNCED:FUNCTIONS per table, for the fake readelf
    bool killed;
    int rows;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"30000:29999", false, 29999, kNoBox},  // the usual: a null entry
      {"30000:20000", false, 20000, kNoBox},  // many entries are no functions
      {"25000:25000 25000:25000", false, 50000, kNoBox},  // a second table
      {"1000000000000:3", false, 3, kNoBox},  // more than the file holds
      {"30000:0", false, 0, kNoBox},
      {"30000:30000", true, 0, {std::string(
           "readelf was stopped before it finished the listing. No functions were imported.")}},
  };
  FunctionList& list = MainWindow::functionList();
  auto viewRows = [&] {
    return gtk_tree_model_iter_n_children(gtk_tree_view_get_model(list.view()), nullptr);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tables);
    setenv("PATH", path_.c_str(), 1);
    ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
    useFakeReadelf("announced");
    setenv("TOLVANE_FAKE_TABLES", c.tables, 1);
    if (c.killed)
      setenv("TOLVANE_FAKE_KILLED", "1", 1);
    else
      unsetenv("TOLVANE_FAKE_KILLED");

    EXPECT_EQ(import(library.string()), c.boxes);
    std::vector<std::string> names;
    for (int i = 0; i < c.rows; ++i) {
      // Appended: "f" + std::to_string(i) draws a false -Wrestrict from GCC 12.
      names.emplace_back("f");
      names.back() += std::to_string(i);
    }
    EXPECT_EQ(rows(), rowsOf(names));
    EXPECT_EQ(viewRows(), c.rows);
    // Drawn and laid out, the view still has the list's rows, no more.
    EventWait::processPending();
    EXPECT_EQ(viewRows(), c.rows);
    EXPECT_EQ(list.selectedIndex(), -1);
  }
  unsetenv("TOLVANE_FAKE_TABLES");
  unsetenv("TOLVANE_FAKE_KILLED");
}

// The view's rows while a listing goes on, as its models tell them: whether
// any were taken off before the list held rows of its own.
struct AheadWatch {
  FunctionList* list;
  int shown = 0;
  bool takenOff = false;

  void seen(int rows) {
    if (list->count() == 0 && rows < shown) takenOff = true;
    shown = rows;
  }
  static void onRowDeleted(GtkTreeModel* model, GtkTreePath*, AheadWatch* watch) {
    watch->seen(gtk_tree_model_iter_n_children(model, nullptr));
  }
  static void onModel(GtkTreeView* view, GParamSpec*, AheadWatch* watch) {
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    watch->seen(model ? gtk_tree_model_iter_n_children(model, nullptr) : 0);
    if (model) g_signal_connect(model, "row-deleted", G_CALLBACK(onRowDeleted), watch);
  }
};

// While the functions' share of a listing swings, the view laid out ahead
// only grows: rows laid out are not taken off and added back at each swing,
// and the rows that come are the ones listed.
TEST_F(SymbolImporterTest, TheViewLaidOutAheadOnlyGrowsWhileTheListingGoesOn) {
  // Written out, not sparse: its bytes on disk make the announced size
  // believable.
  fs::path library = dir_ / "swinging.so";
  std::ofstream(library, std::ios::binary) << std::string(1 << 20, '\x01');
  FunctionList& list = MainWindow::functionList();
  AheadWatch watch{&list};
  gulong handler = g_signal_connect(list.view(), "notify::model",
                                    G_CALLBACK(AheadWatch::onModel), &watch);
  AheadWatch::onModel(list.view(), nullptr, &watch);
  useFakeReadelf("swinging");
  EXPECT_EQ(import(library.string()), kNoBox);
  g_signal_handler_disconnect(list.view(), handler);
  std::vector<std::string> names;
  for (int i = 0; i < 40000; ++i)
    if (i < 8000 || i % 4 == 0) names.push_back("f" + std::to_string(i));
  EXPECT_EQ(rows(), rowsOf(names));
  EXPECT_FALSE(watch.takenOff);
}

// A listing started ahead of the import (as the open dialog starts it) is
// the one read when it lists the path field's path; any other is dropped
// and the path listed afresh.
TEST_F(SymbolImporterTest, AListingStartedAheadIsReadOnlyForItsOwnPath) {
  // A readelf that notes each run, then lists as the real one does.
  const fs::path runs = dir_ / "runs";
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  std::ofstream(bin / "readelf") << "#!/bin/sh\necho run >>'" << runs.string()
                                 << "'\nPATH=${PATH#*:} exec readelf \"$@\"\n";
  fs::permissions(bin / "readelf", fs::perms::owner_all);
  setenv("PATH", (bin.string() + ":" + path_).c_str(), 1);
  std::ofstream(dir_ / "other.so").close();
  auto runsSoFar = [&] {
    std::ifstream in(runs);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  };
  struct Case {
    const char* what;
    std::string startedFor;  // empty: nothing started ahead
    long readelfRuns;
  };
  const Case cases[] = {
      {"started for the path itself", TOLVANE_IMPORT_FIXTURE, 1},
      {"started for another file", (dir_ / "other.so").string(), 2},
      {"nothing started", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(runs);
    MainWindow::setPathField(TOLVANE_IMPORT_FIXTURE);
    std::unique_ptr<ListingReader> started;
    if (!c.startedFor.empty()) started = SymbolImporter::startListing(c.startedFor);
    SymbolImporter::importFromPathField(std::move(started));
    EXPECT_EQ(rows(), rowsOf(kFixtureNames));
    EXPECT_EQ(runsSoFar(), c.readelfRuns);
  }
  // Nothing starts for a path that fails the file test.
  fs::remove(runs);
  EXPECT_EQ(SymbolImporter::startListing((dir_ / "missing.so").string()), nullptr);
  EXPECT_EQ(SymbolImporter::startListing(dir_.string()), nullptr);
  EXPECT_EQ(runsSoFar(), 0);
}

TEST_F(SymbolImporterTest, HundredImportsLeaveNoChildAndNoDescriptor) {
  // The first import starts what lives on afterwards (the reaper).
  ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
  ASSERT_TRUE(noChildrenSoon());
  auto before = childstate::openDescriptorLinks();

  for (int i = 0; i < 100; ++i) ASSERT_EQ(import(TOLVANE_IMPORT_FIXTURE), kNoBox);
  EXPECT_EQ(rows(), rowsOf(kFixtureNames));

  // Without a pass of the main loop: children are reaped in the background.
  EXPECT_TRUE(noChildrenSoon());
  EXPECT_EQ(childstate::openDescriptorLinksOnceBackTo(before), before);
}

}  // namespace
