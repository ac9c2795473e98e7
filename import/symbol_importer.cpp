#include "import/symbol_importer.hpp"

#include "app/boxes.hpp"
#include "app/function_list.hpp"
#include "app/main_window.hpp"
#include "app/screen_update.hpp"
#include "import/readelf_lister.hpp"

#include <sys/stat.h>

#include <string>
#include <utility>

namespace SymbolImporter {

namespace {

constexpr char kListingCutShort[] =
    "readelf was stopped before it finished the listing. No functions were imported.";

}  // namespace

void importFromPathField() {
  // File-system bytes, used as they stand: no trimming, quoting or expansion.
  const std::string path = MainWindow::pathFieldText();
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
    Boxes::message("Error", "SO-File not found.");
    return;
  }

  FunctionList& list = MainWindow::functionList();
  list.clear();
  // The emptied list, the new path and the watch cursor are on the screen
  // before the thread blocks in readelf's output; the normal cursor is back
  // before any box and once the rows are in.
  ScreenUpdate::BusyCursor busy(MainWindow::window());

  // Rows are made ready while readelf writes, which hides their making
  // behind readelf's own time, and go into the list only once its output
  // has ended, so the list never shows part of a listing.
  FunctionList::RowBatch batch;
  std::string text;
  ReadelfLister::Outcome outcome =
      ReadelfLister::listFunctions(path, [&batch, &text](std::string_view name) {
        text.assign(name).append("\n\nLong");
        batch.add(text);
      });
  if (!outcome.started) {
    busy.end();
    Boxes::message("Error", "readelf could not be started. Please install GNU binutils.");
    return;
  }
  // A listing cut short by a signal would show some of the functions as if
  // they were all: the list stays empty instead.
  if (!outcome.complete) {
    busy.end();
    Boxes::message("Error", kListingCutShort);
    return;
  }
  list.appendRows(std::move(batch));
}

}  // namespace SymbolImporter
