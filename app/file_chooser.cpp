#include "app/file_chooser.hpp"

#include "app/file_chooser_setup.hpp"
#include "app/instant_button.hpp"
#include "app/screen_update.hpp"
#include "util/unique.hpp"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <sys/stat.h>

namespace FileChooser {

namespace {

// The wait for the window manager to take a closed chooser's frame down;
// it ends much sooner whenever one is running and answering.
constexpr guint kOffScreenMs = 500;

// A stock button as gtk_dialog_add_button makes it, answering `response`,
// that answers an activation at once (InstantButton).
void addInstantButton(GtkDialog* dialog, const char* stock, gint response) {
  GtkWidget* button = InstantButton::create(stock);
  gtk_widget_set_can_default(button, TRUE);
  gtk_widget_show(button);
  gtk_dialog_add_action_widget(dialog, button, response);
}

// Adds the filters of a filter text in order and makes the one at
// `activeIndex` current.
void addFileFilters(GtkFileChooser* chooser, const std::string& filterText, int activeIndex) {
  int index = 0;
  for (const auto& wanted : parseFilterText(filterText)) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const auto& pattern : wanted.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    if (index++ == activeIndex) gtk_file_chooser_set_filter(chooser, filter);
  }
}

// Position of `filter` among the chooser's filters, 0 when none is active.
int filterIndexOf(GtkFileChooser* chooser, GtkFileFilter* filter) {
  if (!filter) return 0;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  int index = g_slist_index(filters, filter);
  g_slist_free(filters);
  return index < 0 ? 0 : index;
}

// The file that the text of the chooser's focused location entry names,
// typed absolute or under the current folder and read as the chooser reads
// it (".." and "." taken out), when an existing file that is not a folder;
// empty otherwise, and for a name only the chooser reads ("~"): a guess at
// what the chooser will accept on Return.
std::string typedFile(GtkWidget* dialog) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (!focus || !GTK_IS_ENTRY(focus)) return {};
  const char* text = gtk_entry_get_text(GTK_ENTRY(focus));
  if (!text || !*text || *text == '~') return {};
  GCharPtr typed(g_filename_from_utf8(text, -1, nullptr, nullptr, nullptr));
  if (!typed) return {};
  GObjectPtr<GFile> file;
  if (g_path_is_absolute(typed.get())) {
    file.reset(g_file_new_for_path(typed.get()));
  } else {
    GObjectPtr<GFile> folder(gtk_file_chooser_get_current_folder_file(GTK_FILE_CHOOSER(dialog)));
    if (!folder) return {};
    file.reset(g_file_resolve_relative_path(folder.get(), typed.get()));
  }
  GCharPtr path(g_file_get_path(file.get()));
  struct stat status;
  if (!path || ::stat(path.get(), &status) != 0 || S_ISDIR(status.st_mode)) return {};
  return path.get();
}

// What the key snooper needs while a chooser with a `likely` hook runs.
struct Guess {
  GtkWidget* dialog;
  const Settings* settings;
};

// Every key the program receives while the chooser runs passes here first,
// wherever it goes: a Return typed in the location entry goes to its
// completion's popup when that is up, not to the dialog.
gint snoopKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->type == GDK_KEY_PRESS &&
      (event->keyval == GDK_Return || event->keyval == GDK_KP_Enter) && modifiers == 0) {
    auto* guess = static_cast<Guess*>(data);
    std::string name = typedFile(guess->dialog);
    if (!name.empty()) guess->settings->likely(name);
  }
  return FALSE;  // the chooser handles the key as ever
}

GtkWidget* newChooser(const Settings& settings) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(settings.title.c_str(), nullptr, settings.action,
                                                  GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, nullptr);
  addInstantButton(GTK_DIALOG(dialog), settings.acceptStock, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  if (!settings.folder.empty()) gtk_file_chooser_set_current_folder(chooser, settings.folder.c_str());
  if (!settings.fileName.empty()) gtk_file_chooser_set_filename(chooser, settings.fileName.c_str());
  if (!settings.currentName.empty())
    gtk_file_chooser_set_current_name(chooser, settings.currentName.c_str());
  addFileFilters(chooser, settings.filterText, settings.filterIndex);
  return dialog;
}

// Whether the server names the root window as the parent of `xid` (or no
// longer knows the window).
bool parentIsRoot(Display* xdisplay, Window xid) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  gdk_error_trap_push();
  Status known = XQueryTree(xdisplay, xid, &root, &parent, &children, &count);
  gdk_error_trap_pop();
  if (children) XFree(children);
  return !known || parent == root;
}

gboolean onOffScreenTimeout(gpointer expired) {
  *static_cast<bool*>(expired) = true;
  return G_SOURCE_REMOVE;
}

// Withdraws the chooser and waits, bounded, until its frame is off the
// screen; with `hide`, the toolkit hides the rest of it too (a file
// chooser saves its settings as it unmaps), which destroying it does
// otherwise. Destroying the window alone leaves the frame up until the
// window manager next runs, which can be long after the GUI thread has
// blocked in work. A reparenting window manager takes the frame of a
// withdrawn window down as it lets the window go, handing it back to the
// root window; without one the root is the parent from the start.
void takeOffScreen(GtkWidget* window, bool hide) {
  // The window manager is told first, so that it takes the frame down
  // while the toolkit does the rest.
  if (window->window) gdk_window_withdraw(window->window);
  if (hide) gtk_widget_hide(window);
  if (!window->window) return;
  Display* xdisplay = GDK_WINDOW_XDISPLAY(window->window);
  Window xid = GDK_WINDOW_XID(window->window);
  bool expired = false;
  guint timer = g_timeout_add(kOffScreenMs, onOffScreenTimeout, &expired);
  // The window's ReparentNotify wakes the blocking iteration.
  while (!parentIsRoot(xdisplay, xid) && !expired) gtk_main_iteration_do(TRUE);
  if (!expired) g_source_remove(timer);
}

}  // namespace

Choice run(const Settings& settings, Teardown teardown) {
  GtkWidget* dialog = newChooser(settings);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  Choice choice;
  Guess guess{dialog, &settings};
  guint snooper = settings.likely ? gtk_key_snooper_install(snoopKey, &guess) : 0;
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (snooper) gtk_key_snooper_remove(snooper);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    if (names) choice.name = static_cast<const char*>(names->data);
    g_slist_free_full(names, g_free);
    if (!choice.name.empty() && settings.accepted) settings.accepted(choice.name);
  }
  // Read whatever the response: the save dialog's filter decides the extension.
  choice.filterIndex = filterIndexOf(chooser, gtk_file_chooser_get_filter(chooser));
  takeOffScreen(dialog, teardown == Teardown::Now);
  if (teardown == Teardown::WithChoice) {
    choice.chooser.reset(dialog);
    return choice;
  }
  gtk_widget_destroy(dialog);
  ScreenUpdate::now();
  return choice;
}

}  // namespace FileChooser
