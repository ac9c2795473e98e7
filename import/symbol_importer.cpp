#include "import/symbol_importer.hpp"

#include "app/boxes.hpp"
#include "app/function_list.hpp"
#include "app/main_window.hpp"
#include "import/readelf_lister.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

constexpr char kListingCutShort[] =
    "readelf was stopped before it finished the listing. No functions were imported.";

}  // namespace

void SymbolImporter::importFromPathField() {
  // File-system bytes, used as they stand: no trimming, quoting or expansion.
  const std::string path = MainWindow::pathFieldText();
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
    messageBox("Error", "SO-File not found.");
    return;
  }

  FunctionList& list = MainWindow::functionList();
  list.clear();

  // Rows are gathered while readelf writes and go into the list only once
  // its output has ended, so the list never shows part of a listing.
  std::vector<std::string> rows;
  ReadelfLister::Outcome outcome =
      ReadelfLister::listFunctions(path, [&rows](std::string_view name) {
        std::string& row = rows.emplace_back();
        row.reserve(name.size() + 6);
        row.append(name).append("\n\nLong");
      });
  if (!outcome.started) {
    messageBox("Error", "readelf could not be started. Please install GNU binutils.");
    return;
  }
  // A listing cut short by a signal would show some of the functions as if
  // they were all: the list stays empty instead.
  if (!outcome.complete) {
    messageBox("Error", kListingCutShort);
    return;
  }
  list.appendRows(rows);
}
