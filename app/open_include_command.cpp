#include "app/open_include_command.hpp"

#include "app/boxes.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "app/screen_update.hpp"
#include "cheader/reader_process.hpp"
#include "export/include_reader.hpp"
#include "export/include_restore.hpp"
#include "import/symbol_importer.hpp"
#include "util/unique.hpp"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace OpenInclude {

namespace {

std::string shownName(const std::string& fileName) {
  GCharPtr name(g_filename_display_name(fileName.c_str()));
  return name.get();
}

// Of the names a path read from the file may stand for, the first that
// exists; the most likely when none does.
std::string existing(const std::string& fileBytes) {
  std::vector<std::string> names = IncludeReader::pathCandidates(fileBytes);
  for (const std::string& name : names) {
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) return name;
  }
  return names.front();
}

// The rows as the import gave them, before the file's bindings, as the
// headers' fillings must see them; each filling then leaves them as ".h"
// leaves the list, for the next header.
// `spare`, a reader started ahead, reads the first header.
void fillFromHeaders(const IncludeReader::Include& include, const IncludeRestore::Plan& plan,
                     std::vector<FunctionRow> asImported, const FillFromCHeader::Reader& read,
                     ReaderProcess::Waiting& spare,
                     std::vector<IncludeRestore::UnreadHeader>& unread) {
  FunctionList& list = MainWindow::functionList();
  const CHeaderFill::Library library = CHeaderFill::library(MainWindow::pathFieldText());
  auto unbound = [&plan](int row) { return plan.bound.at(row) == IncludeRestore::Plan::Bound::No; };
  auto keeps = [&plan](int row) { return plan.keepsDeclaration(row); };
  for (const std::string& named : include.headers) {
    const std::string header = existing(named);
    std::optional<CHeaderFill::Filling> filling =
        FillFromCHeader::readFor(read(library, header, spare), asImported, header);
    if (!filling) {
      unread.push_back({shownName(header), "its reading was stopped."});
      continue;
    }
    if (!filling->filled) {
      unread.push_back({shownName(header), filling->message});
      continue;
    }
    try {
      FillFromCHeader::fill(list, *filling, unbound, keeps);
      CHeaderFill::apply(*filling, asImported);
    } catch (const std::bad_alloc&) {
      unread.push_back({shownName(header), "there is not enough memory to fill the rows from it."});
    }
  }
}

}  // namespace

void run(const std::string& fileName, const std::function<void()>& beforeBox,
         const FillFromCHeader::Reader& read) {
  // readelf lists the library the file names while the file is read: a
  // large include takes a fair share of a listing's time to read, and is
  // read at a lower priority, so that readelf and its reader are not kept
  // waiting for a processor by it.
  std::unique_ptr<ListingReader> listing;
  IncludeReader::Reading reading =
      IncludeReader::readBeside(fileName, [&listing](const std::string& path) {
        listing = SymbolImporter::startListing(existing(path));
      });
  if (!reading.include) {
    // A listing started for the file's library is not wanted after all.
    listing.reset();
    if (beforeBox) beforeBox();
    Boxes::message("Error", CHeaderFill::shownName(fileName) +
                                " is not an include file that Tolvane wrote: " + reading.problem +
                                ".\nNothing was changed.");
    return;
  }
  const IncludeReader::Include& include = *reading.include;

  MainWindow::setPathField(existing(include.libraryPath));
  // The first header's reader loads libclang while readelf lists.
  ReaderProcess::Waiting spare =
      include.headers.empty() ? ReaderProcess::Waiting() : ReaderProcess::prepare();
  // The bindings' names are looked at while readelf still lists.
  const IncludeRestore::Matcher matcher(include.bindings);
  IncludeRestore::Plan plan;
  std::vector<FunctionRow> asImported;
  bool imported = SymbolImporter::importFromPathField(
      std::move(listing), beforeBox, [&](std::vector<FunctionRow>& rows) {
        if (!include.headers.empty()) asImported = rows;
        plan = matcher.restore(rows);
      });
  MainWindow::setOpenedInclude(imported ? fileName : std::string());
  if (!imported) return;
  if (beforeBox) beforeBox();

  std::vector<IncludeRestore::UnreadHeader> unread;
  if (!include.headers.empty()) {
    // The restored rows are on the screen while the headers are read.
    MainWindow::applyEnableRule();
    ScreenUpdate::now();
    fillFromHeaders(include, plan, std::move(asImported), read, spare, unread);
  }
  MainWindow::applyEnableRule();
  ScreenUpdate::now();
  Boxes::message("Info", IncludeRestore::report(CHeaderFill::shownName(fileName), plan, unread));
}

}  // namespace OpenInclude
