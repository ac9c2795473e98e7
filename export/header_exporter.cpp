#include "export/header_exporter.hpp"

#include "app/boxes.hpp"
#include "app/dialog_support.hpp"
#include "app/function_list.hpp"
#include "app/main_window.hpp"
#include "export/extension_rule.hpp"
#include "export/header_builder.hpp"
#include "export/header_file.hpp"

#include <gtk/gtk.h>

#include <string>

namespace {

constexpr char kFilterText[] = "PB-File|*.pb|PB-Include|*.pbi";

// What the save dialog gave: the chosen file (empty after a cancel) and the
// filter active when it ended.
struct SaveChoice {
  std::string name;
  int filterIndex = 0;
};

// The modal save dialog, opened in `folder` (when not empty) with no name
// suggested and "PB-File" active; asks nothing about existing files.
SaveChoice runSaveDialog(const std::string& folder) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "Export header to file...", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL,
      GTK_RESPONSE_CANCEL, GTK_STOCK_SAVE, GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  addFileFilters(chooser, kFilterText, 0);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);

  SaveChoice choice;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    if (names) choice.name = static_cast<const char*>(names->data);
    g_slist_free_full(names, g_free);
  }
  // Read whatever the response: the filter in force decides the extension.
  choice.filterIndex = filterIndexOf(chooser, gtk_file_chooser_get_filter(chooser));
  gtk_widget_destroy(dialog);
  return choice;
}

}  // namespace

bool HeaderExporter::run() {
  SaveChoice choice = runSaveDialog(startingFolder());
  if (choice.name.empty()) return false;
  std::string fileName = withHeaderExtension(choice.name, choice.filterIndex);

  // The whole header exists before the file is touched.
  std::string bytes = HeaderBuilder::encode(
      HeaderBuilder::build(MainWindow::pathFieldText(), MainWindow::functionList().rows()));

  if (!writeHeaderFile(fileName, bytes)) {
    messageBox("Error", "Can't write file to disk.");
    return false;
  }
  messageBox("Info", "The header was successfully written to disk.");
  return true;
}
