#include "import/symbol_importer.hpp"

#include "app/boxes.hpp"
#include "app/function_list.hpp"
#include "app/main_window.hpp"
#include "import/readelf_lister.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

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
  bool started = ReadelfLister::listFunctions(path, [&rows](std::string_view name) {
    std::string& row = rows.emplace_back();
    row.reserve(name.size() + 6);
    row.append(name).append("\n\nLong");
  });
  if (!started) {
    messageBox("Error", "readelf could not be started. Please install GNU binutils.");
    return;
  }
  list.appendRows(rows);
}
