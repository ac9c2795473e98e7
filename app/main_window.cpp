// Tolvane's main window: start-up, the ten controls, the event loop with
// its enable rule, the six commands and shutdown. Start reading at run().
#include "app/main_window.hpp"

#include "app/boxes.hpp"
#include "app/command_line.hpp"
#include "app/control_font.hpp"
#include "app/controls.hpp"
#include "app/event_wait.hpp"
#include "app/file_chooser_setup.hpp"
#include "app/fill_from_c_header_command.hpp"
#include "app/list/function_list.hpp"
#include "app/open_include_command.hpp"
#include "app/screen_update.hpp"
#include "dialogs/return_type_dialog.hpp"
#include "export/extension_rule.hpp"
#include "export/header_exporter.hpp"
#include "import/symbol_importer.hpp"
#include "util/parameter_list.hpp"
#include "util/unique.hpp"

#include <gdk/gdkkeysyms.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace MainWindow {

const char* const kAboutText =
    "Tolvane - PureBasic include files from shared objects\n"
    "Lists the functions a library defines and binds the ticked ones at run time.\n"
    "Contact: the Tolvane developers, through the project's issue tracker\n"
    "\n"
    "Program-Version: 1.00\n";

namespace {

constexpr int kControls = 10;

struct State {
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  std::array<GtkWidget*, kControls> controls{};
  std::unique_ptr<FunctionList> list;
  std::string path;  // the file chosen last, as the file system names it
  std::string openedInclude;  // the include the rows were opened from, if any
};

// Made by create(), gone after destroy().
std::unique_ptr<State> state;

GtkWidget*& slot(Control which) { return state->controls[static_cast<int>(which)]; }

// --- The path field ----------------------------------------------------------

gboolean onPathFieldFocus(GtkWidget* entry, GdkEventFocus*, gpointer window) {
  EventWait::postControl(GTK_WIDGET(window), entry);
  return FALSE;
}

void onPathFieldChanged(GtkEditable* entry, gpointer window) {
  EventWait::postControl(GTK_WIDGET(window), GTK_WIDGET(entry));
}

GtkWidget* newReadOnlyEntry(int x, int y, int width, int height) {
  GtkWidget* entry = gtk_entry_new();
  gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
  ControlFont::apply(entry);
  // The handlers post the field's events as events of the main window.
  g_signal_connect(entry, "changed", G_CALLBACK(onPathFieldChanged), state->window);
  g_signal_connect(entry, "focus-in-event", G_CALLBACK(onPathFieldFocus), state->window);
  g_signal_connect(entry, "focus-out-event", G_CALLBACK(onPathFieldFocus), state->window);
  Controls::place(state->fixed, entry, x, y, width, height);
  return entry;
}

// --- Keys -------------------------------------------------------------------

gboolean onFindKey(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer) {
  state->list->startSearch();
  return TRUE;
}

// Ctrl+F finds from anywhere in the window, not only from the list.
void addFindKey() {
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_accel_group_connect(keys, GDK_f, GDK_CONTROL_MASK, GtkAccelFlags(0),
                          g_cclosure_new(G_CALLBACK(onFindKey), nullptr, nullptr));
  gtk_window_add_accel_group(GTK_WINDOW(state->window), keys);
  g_object_unref(keys);  // the window holds the group
}

// --- Start-up ---------------------------------------------------------------

bool createWindow() {
  // A title bar with window menu and minimise; no maximise, no resizing.
  Controls::FixedWindow made = Controls::fixedWindow(
      "Tolvane", 500, 360,
      GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU | GDK_DECOR_MINIMIZE),
      GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
  if (!made.window) return false;
  state->window = made.window;
  state->fixed = made.fixed;
  gtk_window_set_position(GTK_WINDOW(made.window), GTK_WIN_POS_CENTER);
  gtk_widget_show_all(made.window);
  EventWait::processPending();
  return true;
}

void createControls() {
  GtkWidget* fixed = state->fixed;
  GtkWidget* window = state->window;
  slot(Control::PathLabel) = Controls::label(fixed, "SO-File:", 5, 5, 450, 20);
  slot(Control::PathField) = newReadOnlyEntry(5, 25, 450, 25);
  slot(Control::Browse) = Controls::button(fixed, window, "..", 455, 25, 40, 25);
  slot(Control::ListLabel) = Controls::label(fixed, "List of functions:", 5, 55, 450, 20);

  state->list = FunctionList::create(GTK_FIXED(fixed), 5, 75, 490, 250, "Function", 180);
  state->list->addColumn(kParametersColumn, "Parameter(s)", 190);
  state->list->addColumn(kReturnTypeColumn, "Return-Type", 105);
  slot(Control::List) = state->list->widget();
  gtk_widget_show(slot(Control::List));

  slot(Control::Export) = Controls::button(fixed, window, "Export", 5, 330, 80, 25);
  slot(Control::Infos) = Controls::button(fixed, window, "Infos", 90, 330, 80, 25);
  slot(Control::Parameters) = Controls::button(fixed, window, "Parameter(s)", 210, 330, 140, 25);
  slot(Control::ReturnType) = Controls::button(fixed, window, "Return-Type", 355, 330, 140, 25);

  // Made after the nine, in the gap between Infos and Parameter(s).
  slot(Control::CHeader) = Controls::button(fixed, window, ".h", 175, 330, 30, 25);
  gtk_widget_set_tooltip_text(slot(Control::CHeader),
                              "Fill in parameters and return types from a C header");
}

void dispatch(const void* control) {
  if (control == slot(Control::Browse))
    browseCommand();
  else if (control == slot(Control::Parameters))
    parametersCommand();
  else if (control == slot(Control::ReturnType))
    returnTypeCommand();
  else if (control == slot(Control::Export))
    exportCommand();
  else if (control == slot(Control::Infos))
    infosCommand();
  else if (control == slot(Control::CHeader))
    fillFromCHeaderCommand();
  // The path field and the list run no command.
}

}  // namespace

bool create() {
  state = std::make_unique<State>();
  if (!createWindow()) {
    state.reset();
    Boxes::message("Error", "This program can not run in this system.");
    return false;
  }
  ControlFont::make();
  createControls();
  addFindKey();
  // The keyboard starts in the list, where the work is done; Tab goes on
  // from there in the controls' order.
  gtk_widget_grab_focus(GTK_WIDGET(state->list->view()));
  return true;
}

namespace {

// The file the command line names is opened once the window is up, as
// the open dialog would open it; what cannot be opened is said on standard
// error, for the shell, and in the window, for the desktop.
void openFromCommandLine(int argc, char** argv) {
  GCharPtr folder(g_get_current_dir());
  CommandLine::Start start =
      CommandLine::fileToOpen(std::vector<std::string>(argv + 1, argv + argc), folder.get());
  if (!start.problem.empty()) {
    std::fprintf(stderr, "tolvane: %s\n", start.problem.c_str());
    Boxes::message("Error", start.problem);
  }
  if (start.file) openChosen(*start.file);
  applyEnableRule();
}

}  // namespace

int run(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (!create()) return 0;
  openFromCommandLine(argc, argv);
  while (runPass()) {
  }
  shutdown();
}

bool runPass() {
  std::optional<Event> event = EventWait::next();
  if (event && event->kind == EventKind::CloseRequest) return false;
  if (event && event->kind == EventKind::Control) dispatch(event->control);
  applyEnableRule();
  return true;
}

void applyEnableRule() {
  bool rows = state->list->count() > 0;
  gtk_widget_set_sensitive(slot(Control::Export), rows);
  gtk_widget_set_sensitive(slot(Control::CHeader), rows);
  // A parameter list is a row's own; a return type can be given to many.
  int selected = state->list->selectedCount();
  gtk_widget_set_sensitive(slot(Control::Parameters), selected == 1);
  gtk_widget_set_sensitive(slot(Control::ReturnType), selected >= 1);
}

void destroy() {
  if (!state) return;
  state->list.reset();
  gtk_widget_destroy(state->window);
  EventWait::processPending();
  EventWait::pending().clear();
  ControlFont::release();
  state.reset();
}

void shutdown() {
  destroy();
  std::exit(0);
}

GtkWidget* window() { return state ? state->window : nullptr; }
GtkWidget* control(Control which) { return state ? slot(which) : nullptr; }
FunctionList& functionList() { return *state->list; }

std::string pathFieldText() { return state->path; }

std::string openedInclude() { return state ? state->openedInclude : std::string(); }
void setOpenedInclude(const std::string& fileName) { state->openedInclude = fileName; }

void setPathField(const std::string& path) {
  state->path = path;
  // The entry shows UTF-8; a name in another encoding is shown readably
  // while the program keeps using the name itself.
  GCharPtr shown(g_filename_display_name(path.c_str()));
  gtk_entry_set_text(GTK_ENTRY(slot(Control::PathField)), shown.get());
}

// --- Commands -----------------------------------------------------------------

void browseCommand() {
  // readelf starts as soon as the path is known, while the chooser goes and
  // the window repaints: on a Return in the chooser's location entry, for
  // the file typed there, then again, only if the chooser accepts another
  // file after all. The chooser, off the screen, is destroyed once the list
  // is painted, or before a box of the import: until it is destroyed the
  // toolkit, and a screen reader with it, still counts it as shown.
  std::unique_ptr<ListingReader> listing;
  auto startFor = [&listing](const std::string& path) {
    // An include is read once chosen; readelf lists libraries only.
    if (ExtensionRule::headerFilterOf(path)) return;
    if (!listing || listing->path() != path) listing = SymbolImporter::startListing(path);
  };
  FileChooser::Choice choice =
      Boxes::openFileKeptHidden("Open SO-File", FileChooser::startingFolder(),
                                "SO-File|*.so|Any file|*.*", 0, startFor, startFor);
  if (choice.name.empty()) return;
  openChosen(choice.name, std::move(listing), [&choice] { choice.chooser.reset(); });
  // The list and the buttons its rows enable are painted before the
  // chooser goes.
  applyEnableRule();
  ScreenUpdate::now();
}

void openChosen(const std::string& fileName, std::unique_ptr<ListingReader> listing,
                const std::function<void()>& beforeBox) {
  if (ExtensionRule::headerFilterOf(fileName)) {
    OpenInclude::run(fileName, beforeBox);
    return;
  }
  setPathField(fileName);
  if (SymbolImporter::importFromPathField(std::move(listing), beforeBox)) setOpenedInclude({});
}

void parametersCommand() {
  FunctionList& list = *state->list;
  if (list.selectedCount() != 1) return;
  int row = list.selectedIndex();
  std::optional<std::string> answer =
      Boxes::input("Edit parameters", "Separate parameters by comma (param1,param2...)",
                   list.cellText(row, kParametersColumn));
  // A cancelled box keeps what the user had typed before.
  if (!answer) return;
  // A list the compiler would refuse is not written: the file would not
  // compile, far from where the mistake was made.
  if (std::optional<std::string> problem = ParameterList::problem(*answer)) {
    Boxes::message("Error", *problem + "\nThe Parameter(s) were left as they were.");
    return;
  }
  // Written into the row selected now, when it is the only one.
  if (list.selectedCount() == 1) list.setCellText(list.selectedIndex(), kParametersColumn, *answer);
}

void returnTypeCommand() {
  FunctionList& list = *state->list;
  int first = list.selectedIndex();
  if (first == -1) return;
  std::optional<std::string> type =
      ReturnTypeDialog::run(state->window, list.cellText(first, kReturnTypeColumn));
  if (!type) {
    // Without the dialog the program cannot go on.
    Boxes::message("Error", "Unkown error.");
    shutdown();
  }
  if (type->empty()) return;
  // Every row selected when the dialog ends takes the type.
  list.setCellTexts(list.selectedRows(), kReturnTypeColumn, *type);
}

void exportCommand() { HeaderExporter::run(); }

void infosCommand() { Boxes::message("Infos about this software", kAboutText); }

void fillFromCHeaderCommand() { FillFromCHeader::run(); }

}  // namespace MainWindow
