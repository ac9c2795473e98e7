// Opening an include in the real main window: the library it opens
// imported, its rows restored, what did not match told, and the next
// Export offering the file and writing the same bytes again; a file that is
// no include, or whose library is gone, ends in "Error".
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "app/open_include_command.hpp"
#include "export/header_builder.hpp"
#include "export/header_exporter.hpp"
#include "import/elf_tables.hpp"
#include "import/symbol_importer.hpp"
#include "support/chooser.hpp"
#include "support/files.hpp"
#include "support/gui_helpers.hpp"
#include "util/unique.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;
using testfiles::writeFile;
using Binding = IncludeBlock::Bound::Binding;

FunctionList& list() { return MainWindow::functionList(); }

int rowOf(const std::vector<FunctionRow>& rows, const std::string& name) {
  auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.name == name; });
  return at == rows.end() ? -1 : int(at - rows.begin());
}

// What the save dialog offered when it opened.
struct Offer {
  bool shown = false;
  std::string name, folder;
  int filter = -1;
};

// Accepts the save dialog as it opens, with the file it offers, once it
// names that file (a response before is swallowed).
void acceptOffer(Offer* offer) {
  gui::whenShown("Export header to file...", [offer](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    offer->shown = true;
    gui::waitUntil([&] {
      GCharPtr file(gtk_file_chooser_get_filename(chooser));
      return !gui::currentFolder(chooser).empty() && file;
    });
    offer->folder = gui::currentFolder(chooser);
    offer->name = gtk_entry_get_text(GTK_ENTRY(gui::findDescendant(dialog, GTK_TYPE_ENTRY)));
    auto filters = gui::filtersOf(chooser);
    auto active = std::find(filters.begin(), filters.end(), gtk_file_chooser_get_filter(chooser));
    offer->filter = active == filters.end() ? -1 : int(active - filters.begin());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
}

class OpenIncludeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    library_ = (folder_.path() / "libfix.so.1").string();
    fs::copy_file(TOLVANE_IMPORT_FIXTURE, library_);
    ASSERT_TRUE(MainWindow::create());
    ASSERT_TRUE(gui::waitUntil([] { return gtk_widget_get_realized(GTK_WIDGET(list().view())); }));
    // The rows a fresh import of the library gives.
    MainWindow::setPathField(library_);
    gui::BoxAnswerer none("Error");
    ASSERT_TRUE(SymbolImporter::importFromPathField());
    imported_ = list().rows();
    ASSERT_GT(imported_.size(), 5u);
  }
  void TearDown() override { MainWindow::destroy(); }

  // The imported rows with the functions of `edits` ticked and typed.
  std::vector<FunctionRow> edited(const std::vector<FunctionRow>& edits) const {
    std::vector<FunctionRow> rows = imported_;
    for (const FunctionRow& edit : edits) {
      int row = rowOf(rows, edit.name);
      EXPECT_GE(row, 0) << edit.name;
      if (row >= 0) rows[row] = edit;
    }
    return rows;
  }

  // Writes the include of `rows` as the export would, as `name`.
  std::string writeInclude(const std::string& name, const std::vector<FunctionRow>& rows,
                           HeaderBuilder::Extras extras = {}) {
    extras.soname = ElfTables::soname(library_);
    const std::string file = (folder_.path() / name).string();
    writeFile(file, HeaderBuilder::encode(HeaderBuilder::build(library_, rows, extras)));
    return file;
  }

  // Opens `file` with `read` for its headers; the texts of the boxes shown.
  std::vector<std::string> open(const std::string& file, const char* box,
                                const FillFromCHeader::Reader& read = FillFromCHeader::startReading) {
    gui::BoxAnswerer answerer(box);
    OpenInclude::run(file, {}, read);
    return answerer.take();
  }

  // Exports with the offered name; the offer and the bytes written.
  std::string exportOffered(Offer& offer, const std::string& file) {
    fs::remove(file);
    acceptOffer(&offer);
    gui::BoxAnswerer info("Info");
    EXPECT_TRUE(HeaderExporter::run());
    EXPECT_TRUE(offer.shown);
    return readFile(file);
  }

  testfiles::TempFolder folder_{"tolvane-open-include"};
  std::string library_;
  std::vector<FunctionRow> imported_;
};

// The whole way back: ticks, parameters and return types restored by the
// exact names (a versioned one, one beyond ASCII and one the file can only
// hold in part), the function gone from the library named, the path field
// and the enable rule as after an import, and the next Export offering the
// file under its filter and writing it again byte for byte.
TEST_F(OpenIncludeTest, AnIncludeOpensToItsRowsAndExportsToTheSameBytes) {
  const std::vector<FunctionRow> rows =
      edited({{true, "versioned_call", "a.l", "Integer"},
              {true, "caf\xC3\xA9_open", "nom.p-utf8", "Double"},
              {true, "price_in_\xE2\x82\xAC", "", "Quad"},
              {true, "fixture_weak_hook", "", "Long"}});
  std::vector<FunctionRow> withGone = rows;
  withGone.push_back({true, "fixture_gone", "x.l", "Long"});
  const std::string file = writeInclude("fix.pbi", withGone);
  const std::string bytes = readFile(file);

  // Another library's rows are in the list before.
  list().clear();
  list().appendRow("other\n\nLong");
  MainWindow::setPathField("/usr/lib/libother.so");
  EXPECT_EQ(open(file, "Info"),
            std::vector<std::string>{"Restored 4 rows from fix.pbi.\nThe library no longer "
                                     "defines 1 function the file binds: fixture_gone."});
  EXPECT_EQ(list().rows(), rows);
  EXPECT_EQ(MainWindow::pathFieldText(), library_);
  EXPECT_EQ(MainWindow::openedInclude(), file);
  EXPECT_TRUE(gtk_widget_is_sensitive(MainWindow::control(MainWindow::Control::Export)));

  Offer offer;
  std::string again = exportOffered(offer, file);
  EXPECT_EQ(offer.name, "fix.pbi");
  EXPECT_EQ(fs::path(offer.folder), folder_.path());
  EXPECT_EQ(offer.filter, 1) << "PB-Include, as the file's extension";
  EXPECT_EQ(again, HeaderBuilder::encode(HeaderBuilder::build(
                       library_, rows, {.soname = ElfTables::soname(library_), .declared = {}})));

  // Opened again from what was just written: every row, nothing missing.
  EXPECT_EQ(open(file, "Info"), std::vector<std::string>{"Restored 4 rows from fix.pbi."});
  EXPECT_EQ(exportOffered(offer, file), again);

  // A library chosen afterwards: Export no longer offers the file.
  MainWindow::openChosen(library_);
  EXPECT_EQ(MainWindow::openedInclude(), "");
}

// What is no include changes nothing and says so; an include whose library
// is gone is the import's "SO-File not found.".
TEST_F(OpenIncludeTest, WhatCannotBeOpenedIsAnErrorAndChangesNothing) {
  list().setCellText(0, kParametersColumn, "kept.l");
  const std::vector<FunctionRow> before = list().rows();
  struct Case {
    const char* name;
    std::string bytes;
    const char* told;
  } const cases[] = {
      {"empty.pb", "", "empty.pb is not an include file that Tolvane wrote: the file is empty."},
      {"program.pb", "OpenWindow(0, 0, 0, 200, 100, \"Hi\")\r\n",
       "program.pb is not an include file that Tolvane wrote: the file opens no library"},
      {"binary.pbi", readFile(library_), "binary.pbi is not an include file that Tolvane wrote: "
                                         "the file holds NUL bytes"},
  };
  for (const Case& c : cases) {
    const std::string file = (folder_.path() / c.name).string();
    writeFile(file, c.bytes);
    std::vector<std::string> told = open(file, "Error");
    ASSERT_EQ(told.size(), 1u) << c.name;
    EXPECT_EQ(told[0].rfind(c.told, 0), 0u) << told[0];
    EXPECT_NE(told[0].find("Nothing was changed."), std::string::npos) << told[0];
    EXPECT_EQ(list().rows(), before) << c.name;
    EXPECT_EQ(MainWindow::pathFieldText(), library_) << c.name;
    EXPECT_EQ(MainWindow::openedInclude(), "") << c.name;
  }

  const std::string file = writeInclude("gone.pb", edited({{true, "versioned_call", "", "Long"}}));
  fs::rename(library_, library_ + ".moved");
  EXPECT_EQ(open(file, "Error"), std::vector<std::string>{"SO-File not found."});
  EXPECT_EQ(list().rows(), before);
  EXPECT_EQ(MainWindow::openedInclude(), "");
}

// The headers the file names are read for the rows as imported: they fill
// the rows the file does not bind, the file's rows keep the file's cells,
// and a bound row keeps the header's declaration where the file wrote it,
// so that exporting again writes the same comment lines. A header that
// cannot be read is named.
TEST_F(OpenIncludeTest, TheHeadersFillWhatTheFileDoesNotBind) {
  auto header = std::make_shared<CDeclarations::Declarations>();
  header->header = (folder_.path() / "fix.h").string();
  for (const char* name : {"versioned_call", "fixture_weak_hook", "fixture_calls_helper"})
    header->functions[name].declaration = std::string("int ") + name + "(int x)";
  const std::vector<FunctionRow> rows = edited({{true, "versioned_call", "x.l", "Long"},
                                                {true, "fixture_weak_hook", "", "Long"}});
  HeaderBuilder::Extras extras;
  const int commented = rowOf(rows, "versioned_call");
  extras.declared = {{std::size_t(commented), {header.get(), &header->functions.at("versioned_call"),
                                               "versioned_call", Binding::Prototype}}};
  const std::string file = writeInclude("fix.pb", rows, extras);
  std::string withSecond = readFile(file);
  withSecond.insert(0, "; From the C header /nowhere/gone.h\r\n");
  writeFile(file, withSecond);

  // The reader fills every declared row as imported, as ".h" would.
  std::vector<std::vector<FunctionRow>> given;
  FillFromCHeader::Reader read = [&](const CHeaderFill::Library&, const std::string& path,
                                     ReaderProcess::Waiting&) {
    FillFromCHeader::Reading reading;
    reading.finish = [&given, header, path](const std::vector<FunctionRow>& seen) {
      given.push_back(seen);
      if (path != header->header) return CHeaderFill::Filling(false, "gone.h was not found.");
      CHeaderFill::Filling filling(true, "filled");
      for (const char* name : {"versioned_call", "fixture_weak_hook", "fixture_calls_helper"})
        filling.changes.push_back({rowOf(seen, name), "x.i", "Integer"});
      filling.declarations = header;
      return filling;
    };
    return reading;
  };
  std::vector<std::string> told = open(file, "Info", read);
  EXPECT_EQ(told, std::vector<std::string>{
                      "Restored 2 rows from fix.pb.\nThe C header /nowhere/gone.h could not be "
                      "read: gone.h was not found."});
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[1], imported_) << "the headers see the rows as imported";

  std::vector<FunctionRow> expected = rows;
  expected[rowOf(rows, "fixture_calls_helper")] = {false, "fixture_calls_helper", "x.i", "Integer"};
  EXPECT_EQ(list().rows(), expected);

  Offer offer;
  std::string again = exportOffered(offer, file);
  EXPECT_EQ(offer.filter, 0);
  EXPECT_EQ(again, withSecond.substr(withSecond.find("\r\n") + 2))
      << "the same file, but for the header that could not be read";
}

}  // namespace
