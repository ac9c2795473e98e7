// The main window, its ten controls, the event loop and the commands behind
// the six buttons. Holds the program's state in one private struct.
#pragma once

#include "app/event_queue.hpp"
#include "import/listing_reader.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class FunctionList;

namespace MainWindow {

// The ten controls, in creation order.
enum class Control {
  PathLabel,
  PathField,
  Browse,
  ListLabel,
  List,
  Export,
  Infos,
  Parameters,
  ReturnType,
  CHeader,  // ".h": parameters and return types from a C header
};

// The whole program: toolkit start, window, loop, shutdown. Returns 0.
int run(int argc, char** argv);

// Builds the window and its controls (the toolkit is already initialised).
// False, after the "Error" box, when the window cannot be created.
bool create();

// One pass of the loop; false when it handled a close request.
bool runPass();

// Export and ".h" follow the row count; Parameter(s) is enabled for exactly
// one selected row, Return-Type for one or more.
void applyEnableRule();

// Destroys the window, processes what is pending, releases everything and
// ends the process with status 0.
[[noreturn]] void shutdown();

// Destroys the window and releases everything; the process goes on (tests).
void destroy();

GtkWidget* window();
GtkWidget* control(Control which);
FunctionList& functionList();

// The text of the path field: the file chosen last, or empty.
std::string pathFieldText();
// Shows a newly chosen path (file-system bytes) in the path field.
void setPathField(const std::string& path);

// The include file the rows were opened from, which the next Export
// offers; empty when the rows come from a library chosen since.
std::string openedInclude();
void setOpenedInclude(const std::string& fileName);

// Opens a file chosen in the open dialog or named on the command line: an
// include (".pb", ".pbi") with OpenInclude::run, any other file imported
// as a library through the path field, from `listing` when it was started
// on that file. `beforeBox` runs before the first box.
void openChosen(const std::string& fileName, std::unique_ptr<ListingReader> listing = nullptr,
                const std::function<void()>& beforeBox = {});

// The about text shown by Infos.
extern const char* const kAboutText;

// The commands, run synchronously from the loop.
void browseCommand();
// Edits the parameters of the one selected row; nothing with several.
void parametersCommand();
// Opens the dialog on the first selected row's return type and writes the
// answer into every row selected when it ends; when the dialog cannot
// open, shows the "Error" box and ends the program.
void returnTypeCommand();
void exportCommand();
void infosCommand();
void fillFromCHeaderCommand();

}  // namespace MainWindow
