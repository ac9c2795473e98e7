// The "Change type" dialog: opening, its own loop on the shared event wait,
// and the ending that hands the focus back to the main window.
#include "dialogs/return_type_dialog.hpp"

#include "app/control_font.hpp"
#include "app/controls.hpp"
#include "app/event_wait.hpp"
#include "dialogs/return_types.hpp"
#include "util/text.hpp"
#include "util/unique.hpp"

#include <gdk/gdkkeysyms.h>

namespace ReturnTypeDialog {

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 110;

struct Dialog {
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  GtkWidget* combo = nullptr;
  GtkListStore* items = nullptr;  // owned by the combo box
  GtkWidget* ok = nullptr;
  GtkWidget* cancel = nullptr;
};

// --- Controls ------------------------------------------------------------------

void onComboChanged(GtkComboBox* combo, gpointer window) {
  EventWait::postControl(GTK_WIDGET(window), GTK_WIDGET(combo));
}

// The drop-down: one text renderer over a one-column list of the items,
// which the caller appends.
void newDropDown(Dialog& dialog, int x, int y, int width) {
  dialog.items = gtk_list_store_new(1, G_TYPE_STRING);
  dialog.combo = gtk_combo_box_new_with_model(GTK_TREE_MODEL(dialog.items));
  g_object_unref(dialog.items);  // the combo box holds the store
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  // The closed box and its pop-up both draw through the renderer.
  if (ControlFont::font()) g_object_set(text, "font-desc", ControlFont::font(), nullptr);
  gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(dialog.combo), text, TRUE);
  gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(dialog.combo), text, "text", 0);
  g_signal_connect(dialog.combo, "changed", G_CALLBACK(onComboChanged), dialog.window);
  Controls::place(dialog.fixed, dialog.combo, x, y, width, -1);  // the box's natural height
}

void appendItem(const Dialog& dialog, const char* text) {
  GtkTreeIter iter;
  gtk_list_store_append(dialog.items, &iter);
  gtk_list_store_set(dialog.items, &iter, 0, text, -1);
}

// --- Opening -------------------------------------------------------------------

// The window with its hints and its empty fixed container; false when the
// window cannot be made.
bool createWindow(Dialog& dialog) {
  // Border, title bar and window menu; it can be moved and closed, nothing
  // else.
  Controls::FixedWindow made = Controls::fixedWindow(
      "Change type", kWidth, kHeight,
      GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU),
      GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
  dialog.window = made.window;
  dialog.fixed = made.fixed;
  return made.window != nullptr;
}

// Centres the dialog over the parent's client area, measured from the
// parent's frame corner as the window system reports it: for a 500 x 360
// main window the dialog's frame lands at (L + 100, T + 125).
void placeOver(GtkWidget* window, GtkWidget* parent) {
  GdkWindow* shown = parent ? gtk_widget_get_window(parent) : nullptr;
  if (!shown) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(shown, &frame);
  int clientWidth = gdk_window_get_width(shown);
  int clientHeight = gdk_window_get_height(shown);
  gtk_window_move(GTK_WINDOW(window), frame.x + clientWidth / 2 - kWidth / 2,
                  frame.y + clientHeight / 2 - kHeight / 2);
}

// The item of `type`, 0 (Long) for a text that is none of them.
int itemOf(const std::string& type) {
  for (std::size_t i = 0; i < kReturnTypes.size(); ++i)
    if (type == kReturnTypes[i]) return static_cast<int>(i);
  return 0;
}

void createControls(Dialog& dialog, const std::string& current) {
  Controls::label(dialog.fixed, "Select the return-type:", 5, 5, 290, 25);
  newDropDown(dialog, 5, 30, 290);
  for (const char* type : kReturnTypes) appendItem(dialog, type);
  gtk_combo_box_set_active(GTK_COMBO_BOX(dialog.combo), itemOf(current));
  dialog.ok = Controls::button(dialog.fixed, dialog.window, "Ok", 5, 80, 80, 25);
  dialog.cancel = Controls::button(dialog.fixed, dialog.window, "Cancel", 90, 80, 80, 25);
}

// --- Keys ------------------------------------------------------------------------

// Return chooses as Ok does and Escape ends as Cancel does, wherever the
// focus is, except that a focused Cancel takes Return itself, as any focused
// button does. While the drop-down's pop-up is open it has the keys: Return
// there picks the item and leaves the dialog open.
gboolean onDialogKey(GtkWidget* window, GdkEventKey* event, gpointer parts) {
  const auto* dialog = static_cast<const Dialog*>(parts);
  if (event->state & gtk_accelerator_get_default_mod_mask()) return FALSE;
  switch (event->keyval) {
    case GDK_Escape:
      gtk_button_clicked(GTK_BUTTON(dialog->cancel));
      return TRUE;
    case GDK_Return:
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
      if (gtk_window_get_focus(GTK_WINDOW(window)) == dialog->cancel) return FALSE;
      gtk_button_clicked(GTK_BUTTON(dialog->ok));
      return TRUE;
    default:
      return FALSE;
  }
}

// Ok is the default button and the drop-down has the focus, so that the
// arrow keys choose at once.
void setUpKeys(Dialog& dialog) {
  gtk_widget_set_can_default(dialog.ok, TRUE);
  gtk_widget_grab_default(dialog.ok);
  gtk_widget_grab_focus(dialog.combo);
  g_signal_connect(dialog.window, "key-press-event", G_CALLBACK(onDialogKey), &dialog);
}

// --- The loop --------------------------------------------------------------------

std::string activeItemText(const Dialog& dialog) {
  GtkTreeIter iter;
  if (!gtk_combo_box_get_active_iter(GTK_COMBO_BOX(dialog.combo), &iter)) return {};
  gchar* raw = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(dialog.items), &iter, 0, &raw, -1);
  GCharPtr text(raw);
  return Text::trimSpaces(text ? text.get() : "");
}

// Takes every event of the shared wait until the dialog ends. Whatever is
// not the dialog's own (the main window's buttons and close request among
// it) is dropped here for good, so none of it runs later.
std::string runLoop(const Dialog& dialog) {
  for (;;) {
    std::optional<Event> event = EventWait::next();
    if (!event) continue;
    if (event->kind == EventKind::CloseRequest) {
      if (event->window == dialog.window) return {};
    } else if (event->kind == EventKind::Control) {
      if (event->control == dialog.cancel) return {};
      if (event->control == dialog.ok) return activeItemText(dialog);
    }
  }
}

}  // namespace

std::optional<std::string> run(GtkWidget* parent, const std::string& current) {
  Dialog dialog;
  if (!createWindow(dialog)) return std::nullopt;
  placeOver(dialog.window, parent);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog.window), GTK_WINDOW(parent));
  gtk_widget_show_all(dialog.window);
  createControls(dialog, current);
  setUpKeys(dialog);

  std::string result = runLoop(dialog);

  gtk_widget_destroy(dialog.window);
  EventWait::processPending();
  if (parent) gtk_window_present(GTK_WINDOW(parent));
  return result;
}

}  // namespace ReturnTypeDialog
