#include "app/header_types_command.hpp"

#include "app/boxes.hpp"
#include "app/function_list.hpp"
#include "app/main_window.hpp"
#include "app/screen_update.hpp"

namespace HeaderTypesCommand {

namespace {

constexpr char kTitle[] = "Open C header";
constexpr char kFilterText[] = "C header|*.h|Any file|*.*";

// The list's columns that a header fills.
constexpr int kParametersColumn = 1;
constexpr int kReturnTypeColumn = 2;

}  // namespace

void run(const Reader& read) {
  // File-system bytes, as the import used them.
  const std::string library = MainWindow::pathFieldText();
  const std::string header =
      Boxes::openFile(kTitle, HeaderFill::startingFolder(library), kFilterText, 0);
  if (header.empty()) return;

  FunctionList& list = MainWindow::functionList();
  HeaderFill::Filling filling;
  {
    // The rows cannot change meanwhile: the loop runs no command until
    // this one has returned.
    ScreenUpdate::BusyCursor busy(MainWindow::window());
    filling = read(list.rows(), library, header);
  }
  if (!filling.filled) {
    Boxes::message("Error", filling.message);
    return;
  }
  for (const HeaderFill::RowChange& change : filling.changes) {
    list.setCellText(change.row, kParametersColumn, change.parameters);
    if (change.returnType) list.setCellText(change.row, kReturnTypeColumn, *change.returnType);
  }
  // The filled rows are on the screen before the box is built over them.
  ScreenUpdate::now();
  Boxes::message("Info", filling.message);
}

}  // namespace HeaderTypesCommand
