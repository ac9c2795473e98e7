#include "app/boxes.hpp"

#include "app/controls.hpp"
#include "app/event_wait.hpp"
#include "app/file_chooser.hpp"
#include "app/screen_update.hpp"
#include "util/unique.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

namespace Boxes {

namespace {

// The widest a box may be, frame excepted: a text of many names, such as a
// header's report, would otherwise make one line wider than the screen.
constexpr int kMaxBoxWidth = 600;

// What a box's handlers report back to the loop that runs it.
struct BoxState {
  GtkWidget* dialog = nullptr;
  GtkWidget* label = nullptr;
  GtkWidget* ok = nullptr;
  GtkWidget* entry = nullptr;  // input box only
  // Set by the destroy handler alone, so OK, Escape and the window's close all end the wait in the
  // same way.
  bool ended = false;
  // Stays nullopt unless acceptBox finds an entry, which keeps a cancel apart from an accepted
  // empty text.
  std::optional<std::string> answer;
};

void onBoxDestroyed(GtkWidget*, gpointer state) { static_cast<BoxState*>(state)->ended = true; }

// OK (or Return in the input box): take the entry's text, then end the box.
void acceptBox(BoxState* state) {
  // Once the dialog is destroyed the widget pointers are stale, so a second activation must stop
  // here.
  if (state->ended) return;
  // The text belongs to the entry, so it is copied out before the destroy frees it.
  if (state->entry) state->answer = gtk_entry_get_text(GTK_ENTRY(state->entry));
  gtk_widget_destroy(state->dialog);
}

void onOkClicked(GtkButton*, gpointer state) { acceptBox(static_cast<BoxState*>(state)); }

gboolean onReturnAccel(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer state) {
  acceptBox(static_cast<BoxState*>(state));
  // TRUE marks the key as handled, so the focused widget does not receive Return as well.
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
  state.label = label;
  gtk_misc_set_padding(GTK_MISC(label), 10, 10);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), label, TRUE, TRUE, 0);

  GtkWidget* ok = gtk_button_new_from_stock(GTK_STOCK_OK);
  gtk_box_pack_end(GTK_BOX(GTK_DIALOG(dialog)->action_area), ok, FALSE, FALSE, 0);
  g_signal_connect(ok, "clicked", G_CALLBACK(onOkClicked), &state);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onBoxDestroyed), &state);
  state.ok = ok;
  return dialog;
}

// The width in pixels of the label font's widest usual character, as the
// label counts characters when it wraps.
int characterWidth(GtkWidget* label) {
  gtk_widget_ensure_style(label);
  PangoContext* context = gtk_widget_get_pango_context(label);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, label->style->font_desc,
                                                        pango_context_get_language(context));
  int width = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                       pango_font_metrics_get_approximate_digit_width(metrics));
  pango_font_metrics_unref(metrics);
  return std::max(1, PANGO_PIXELS_CEIL(width));
}

// Wraps `label`'s text within `room` pixels, at word ends and within a
// word that is too wide alone.
void wrapWithin(GtkWidget* label, int room) {
  int character = characterWidth(label);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  // A width in characters, which the label also wraps at (its maximum
  // width in characters would be asked for but not drawn wrapped).
  gtk_label_set_width_chars(GTK_LABEL(label), std::max(1, room / character));
  // The label balances its lines and may wrap them narrower than that: the
  // box is made as narrow as the lines it shows.
  GtkRequisition laidOut;
  gtk_widget_size_request(label, &laidOut);
  int shown = 0;
  pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &shown, nullptr);
  int chars = (shown + character - 1) / character;
  if (chars < gtk_label_get_width_chars(GTK_LABEL(label)))
    gtk_label_set_width_chars(GTK_LABEL(label), std::max(1, chars));
}

// A box whose text fits within kMaxBoxWidth (and the screen) keeps the text
// on the lines it was given; a wider one has its text wrapped, so that the
// box keeps within that width and its OK button on the screen.
void fitToScreen(BoxState& state) {
  // A box counts only the children that are shown; the box itself is not
  // yet, so that it is placed in the size it ends up with.
  gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(state.dialog)));
  GtkRequisition box, label;
  gtk_widget_size_request(state.dialog, &box);
  int limit = std::min(kMaxBoxWidth, gdk_screen_get_width(gtk_widget_get_screen(state.dialog)));
  if (box.width <= limit) return;
  gtk_widget_size_request(state.label, &label);
  int xpad = 0;
  gtk_misc_get_padding(GTK_MISC(state.label), &xpad, nullptr);
  // What the box's edges and the label's padding take is left as it was.
  wrapWithin(state.label, limit - (box.width - label.width) - 2 * xpad);
}

// Runs the toolkit one blocking iteration at a time until the box has gone.
void runUntilEnded(BoxState& state) {
  while (!state.ended) gtk_main_iteration();
  // Handles what is still queued after the destroy, such as repaints, before the caller goes on.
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
  fitToScreen(state);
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

  fitToScreen(state);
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
