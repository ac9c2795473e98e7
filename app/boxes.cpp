#include "app/boxes.hpp"

#include "app/controls.hpp"
#include "app/event_wait.hpp"
#include "app/file_chooser.hpp"
#include "app/screen_update.hpp"
#include "util/unique.hpp"

#include <gdk/gdkkeysyms.h>

namespace Boxes {

namespace {

// What a box's handlers report back to the loop that runs it.
struct BoxState {
  GtkWidget* dialog = nullptr;
  GtkWidget* ok = nullptr;
  GtkWidget* entry = nullptr;  // input box only
  bool ended = false;
  std::optional<std::string> answer;
};

void onBoxDestroyed(GtkWidget*, gpointer state) { static_cast<BoxState*>(state)->ended = true; }

// OK (or Return in the input box): take the entry's text, then end the box.
void acceptBox(BoxState* state) {
  if (state->ended) return;
  if (state->entry) state->answer = gtk_entry_get_text(GTK_ENTRY(state->entry));
  gtk_widget_destroy(state->dialog);
}

void onOkClicked(GtkButton*, gpointer state) { acceptBox(static_cast<BoxState*>(state)); }

gboolean onReturnAccel(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer state) {
  acceptBox(static_cast<BoxState*>(state));
  return TRUE;
}

// A parentless, non-modal dialog with `text` in a padded label and one
// stock OK button that ends it.
GtkWidget* newBox(BoxState& state, const std::string& title, const std::string& text,
                  int width, int height) {
  GtkWidget* dialog = gtk_dialog_new();
  state.dialog = dialog;
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(dialog), width, height);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_misc_set_padding(GTK_MISC(label), 10, 10);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), label, TRUE, TRUE, 0);

  GtkWidget* ok = gtk_button_new_from_stock(GTK_STOCK_OK);
  gtk_box_pack_end(GTK_BOX(GTK_DIALOG(dialog)->action_area), ok, FALSE, FALSE, 0);
  g_signal_connect(ok, "clicked", G_CALLBACK(onOkClicked), &state);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onBoxDestroyed), &state);
  state.ok = ok;
  return dialog;
}

// Runs the toolkit one blocking iteration at a time until the box has gone.
void runUntilEnded(BoxState& state) {
  while (!state.ended) gtk_main_iteration();
  EventWait::processPending();
}

}  // namespace

void message(const std::string& title, const std::string& text) {
  BoxState state;
  GtkWidget* dialog = newBox(state, title, text, 100, 50);
  Controls::setWindowManagerHints(
      dialog,
      GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU | GDK_DECOR_MINIMIZE),
      GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE));
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(state.ok);
  runUntilEnded(state);
}

std::optional<std::string> input(const std::string& title, const std::string& message,
                                 const std::string& defaultText) {
  BoxState state;
  GtkWidget* dialog = newBox(state, title, message, 250, 50);
  gtk_box_set_spacing(GTK_BOX(GTK_DIALOG(dialog)->vbox), 5);

  state.entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(state.entry), defaultText.c_str());
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), state.entry, FALSE, FALSE, 0);

  // Return anywhere in the box acts like OK.
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_accel_group_connect(accel, GDK_Return, GdkModifierType(0), GtkAccelFlags(0),
                          g_cclosure_new(G_CALLBACK(onReturnAccel), &state, nullptr));
  gtk_window_add_accel_group(GTK_WINDOW(dialog), accel);
  g_object_unref(accel);  // the window holds it now

  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(state.entry);
  runUntilEnded(state);
  return state.answer;
}

FileChooser::Choice openFileKeptHidden(const std::string& title, const std::string& defaultPath,
                                       const std::string& filterText, int filterIndex,
                                       const std::function<void(const std::string& path)>& chosen,
                                       const std::function<void(const std::string& path)>& likely) {
  FileChooser::Settings settings{.title = title,
                                 .action = GTK_FILE_CHOOSER_ACTION_OPEN,
                                 .acceptStock = GTK_STOCK_OPEN,
                                 .filterText = filterText,
                                 .filterIndex = filterIndex,
                                 .accepted = chosen,
                                 .likely = likely};
  if (!defaultPath.empty() && defaultPath.back() == '/')
    settings.folder = defaultPath;
  else
    settings.fileName = defaultPath;
  return FileChooser::run(settings, FileChooser::Teardown::WithChoice);
}

std::string openFile(const std::string& title, const std::string& defaultPath,
                     const std::string& filterText, int filterIndex,
                     const std::function<void(const std::string& path)>& chosen) {
  std::string name =
      openFileKeptHidden(title, defaultPath, filterText, filterIndex, chosen, {}).name;
  // As a chooser torn down at once leaves it: the covered windows repainted.
  ScreenUpdate::now();
  return name;
}

}  // namespace Boxes
