#include "export/header_exporter.hpp"

#include "app/boxes.hpp"
#include "app/file_chooser.hpp"
#include "app/file_chooser_setup.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "export/extension_rule.hpp"
#include "export/header_builder.hpp"
#include "export/header_file.hpp"
#include "import/elf_tables.hpp"
#include "util/unique.hpp"

#include <gtk/gtk.h>

#include <string>

namespace HeaderExporter {

namespace {

constexpr char kFilterText[] = "PB-File|*.pb|PB-Include|*.pbi";

// The modal save dialog; asks nothing about existing files. After an
// include was opened it offers that file, in its folder, under the filter
// of its extension, so that regenerating it is Export and Return; else it
// opens in the starting folder with no name suggested and "PB-File" active.
FileChooser::Choice runSaveDialog() {
  FileChooser::Settings settings{.title = "Export header to file...",
                                 .action = GTK_FILE_CHOOSER_ACTION_SAVE,
                                 .acceptStock = GTK_STOCK_SAVE,
                                 .folder = FileChooser::startingFolder(),
                                 .filterText = kFilterText,
                                 .filterIndex = 0};
  const std::string opened = MainWindow::openedInclude();
  if (!opened.empty()) {
    // The folder and the name typed in, rather than the file selected: the
    // file may have gone since, and the offer stands all the same.
    GCharPtr folder(g_path_get_dirname(opened.c_str()));
    GCharPtr name(g_path_get_basename(opened.c_str()));
    GCharPtr shown(g_filename_display_name(name.get()));
    settings.folder = folder.get();
    settings.currentName = shown.get();
    settings.filterIndex = ExtensionRule::headerFilterOf(opened).value_or(0);
  }
  return FileChooser::run(settings);
}

}  // namespace

bool run() {
  FileChooser::Choice choice = runSaveDialog();
  if (choice.name.empty()) return false;
  std::string fileName = ExtensionRule::withHeaderExtension(choice.name, choice.filterIndex);

  // The whole header exists before the file is touched. The library's own
  // name is read now, from the library the file opens.
  const std::string path = MainWindow::pathFieldText();
  const FunctionList& list = MainWindow::functionList();
  HeaderBuilder::Extras extras;
  extras.soname = ElfTables::soname(path);
  extras.declared = list.declaredRows().declared(list.rows());
  std::string bytes = HeaderBuilder::encode(HeaderBuilder::build(path, list.rows(), extras));

  if (!HeaderFile::write(fileName, bytes)) {
    Boxes::message("Error", "Can't write file to disk.");
    return false;
  }
  Boxes::message("Info", "The header was successfully written to disk.");
  return true;
}

}  // namespace HeaderExporter
