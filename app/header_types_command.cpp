#include "app/header_types_command.hpp"

#include "app/boxes.hpp"
#include "app/function_list.hpp"
#include "app/main_window.hpp"
#include "app/screen_update.hpp"

#include <memory>

namespace HeaderTypesCommand {

namespace {

constexpr char kTitle[] = "Open C header";
constexpr char kFilterText[] = "C header|*.h|Any file|*.*";

// The list's columns that a header fills.
constexpr int kParametersColumn = 1;
constexpr int kReturnTypeColumn = 2;

}  // namespace

Finish startReading(const HeaderFill::Library& library, const std::string& header) {
  // Shared, as a std::function must be copyable; the last copy dropped
  // unfinished ends the reader.
  auto pending = std::make_shared<HeaderFill::Pending>(HeaderFill::start(library, header));
  return [pending](const std::vector<FunctionRow>& rows) {
    return HeaderFill::finish(std::move(*pending), rows);
  };
}

void run(const Reader& read) {
  // File-system bytes, as the import used them; the package is looked up
  // once, for the chooser's folder and the reading's flags.
  const HeaderFill::Library library = HeaderFill::library(MainWindow::pathFieldText());
  // The reader starts as soon as the chooser has the header, while the
  // chooser goes and the window repaints.
  Finish finish;
  const std::string header =
      Boxes::openFile(kTitle, HeaderFill::startingFolder(library), kFilterText, 0,
                      [&](const std::string& chosen) { finish = read(library, chosen); });
  if (header.empty() || !finish) return;

  FunctionList& list = MainWindow::functionList();
  HeaderFill::Filling filling;
  {
    // The rows cannot change meanwhile: the loop runs no command until
    // this one has returned.
    ScreenUpdate::BusyCursor busy(MainWindow::window());
    filling = finish(list.rows());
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
