#include "support/gui_helpers.hpp"

#include "app/list/function_list.hpp"
#include "app/main_window.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <utility>

namespace gui {

namespace {

gboolean wake(gpointer) { return TRUE; }

using Clock = std::chrono::steady_clock;

}  // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  // A short timer keeps the blocking iteration from sleeping past a
  // condition that changes without an event (a child exiting, say).
  guint ticker = g_timeout_add(10, wake, nullptr);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool held = done();
  while (!held && Clock::now() < deadline) {
    gtk_main_iteration_do(TRUE);
    held = done();
  }
  g_source_remove(ticker);
  return held;
}

bool runPassesUntil(const std::function<bool()>& done, int timeoutMs) {
  guint ticker = g_timeout_add(10, wake, nullptr);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool held = done();
  bool open = true;
  while (!held && open && Clock::now() < deadline) {
    open = MainWindow::runPass();
    held = done();
  }
  g_source_remove(ticker);
  return held;
}

bool isOnScreen(GtkWidget* window) {
  // GDK clears "withdrawn" only when the server reports the window mapped,
  // that is after the window manager has framed and placed it.
  return gtk_widget_get_mapped(window) && window->window &&
         !(gdk_window_get_state(window->window) & GDK_WINDOW_STATE_WITHDRAWN);
}

GtkWidget* findToplevel(const std::string& title) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next) {
    GtkWindow* window = GTK_WINDOW(it->data);
    const gchar* t = gtk_window_get_title(window);
    if (t && title == t && isOnScreen(GTK_WIDGET(window))) {
      found = GTK_WIDGET(window);
      break;
    }
  }
  g_list_free(windows);
  return found;
}

namespace {

struct Pending {
  std::string title;
  std::function<void(GtkWidget*)> action;
  Clock::time_point deadline;
};

gboolean pollForWindow(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (GtkWidget* window = findToplevel(pending->title)) {
    pending->action(window);
    delete pending;
    return FALSE;
  }
  if (Clock::now() > pending->deadline) {
    ADD_FAILURE_AT(__FILE__, __LINE__);
    g_printerr("window \"%s\" never appeared\n", pending->title.c_str());
    delete pending;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void whenShown(const std::string& title, std::function<void(GtkWidget*)> action,
               int timeoutMs) {
  auto* pending = new Pending{title, std::move(action),
                              Clock::now() + std::chrono::milliseconds(timeoutMs)};
  g_timeout_add(20, pollForWindow, pending);
}

GtkWidget* findDescendant(GtkWidget* root, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* it = children; it && !found; it = it->next)
    found = findDescendant(GTK_WIDGET(it->data), type);
  g_list_free(children);
  return found;
}

namespace {

bool buttonHasLabel(GtkWidget* button, const std::string& label) {
  const gchar* text = gtk_button_get_label(GTK_BUTTON(button));
  if (text && !gtk_button_get_use_stock(GTK_BUTTON(button)) && label == text) return true;
  if (text && gtk_button_get_use_stock(GTK_BUTTON(button))) {
    GtkStockItem item;
    if (gtk_stock_lookup(text, &item)) {
      std::string shown;
      for (const char* c = item.label; *c; ++c)
        if (*c != '_') shown += *c;
      if (shown == label || label == text) return true;
    }
  }
  return false;
}

}  // namespace

GtkWidget* findButton(GtkWidget* root, const std::string& label) {
  if (GTK_IS_BUTTON(root) && buttonHasLabel(root, label)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* it = children; it && !found; it = it->next)
    found = findButton(GTK_WIDGET(it->data), label);
  g_list_free(children);
  return found;
}

GtkWidget* shownEntryBesides(GtkWidget* window) {
  GtkWidget* entry = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it && !entry; it = it->next) {
    GtkWidget* shown = GTK_WIDGET(it->data);
    if (shown != window && gtk_widget_get_visible(shown))
      entry = findDescendant(shown, GTK_TYPE_ENTRY);
  }
  g_list_free(windows);
  return entry;
}

bool movePointer(GdkWindow* window, int x, int y) {
  // Real input through the XTEST extension: the server moves the pointer
  // in its own time, so this waits until the pointer is seen over the
  // target. A window just shown may still be moved by the window manager:
  // the pointer is sent again whenever the target has moved.
  Display* xdisplay = GDK_WINDOW_XDISPLAY(window);
  int sentX = -1, sentY = -1;
  return waitUntil(
      [&] {
        int originX = 0, originY = 0;
        gdk_window_get_origin(window, &originX, &originY);
        if (originX + x != sentX || originY + y != sentY) {
          sentX = originX + x;
          sentY = originY + y;
          XTestFakeMotionEvent(xdisplay, -1, sentX, sentY, CurrentTime);
          XFlush(xdisplay);
        }
        int wx = -1, wy = -1;
        // Over the root window the pointer lies over none of the program's.
        if (window == gdk_get_default_root_window()) {
          gdk_window_get_pointer(window, &wx, &wy, nullptr);
          return wx == x && wy == y;
        }
        return gdk_window_at_pointer(&wx, &wy) == window && wx == x && wy == y;
      },
      3000);
}

namespace {

// The modifier keys of `modifiers` (Shift, Control), as keycodes.
std::vector<KeyCode> modifierKeys(Display* xdisplay, GdkModifierType modifiers) {
  std::vector<KeyCode> held;
  if (modifiers & GDK_CONTROL_MASK) held.push_back(XKeysymToKeycode(xdisplay, XK_Control_L));
  if (modifiers & GDK_SHIFT_MASK) held.push_back(XKeysymToKeycode(xdisplay, XK_Shift_L));
  return held;
}

}  // namespace

void click(GdkWindow* window, int x, int y, int button, GdkModifierType modifiers) {
  // The server delivers the button to whatever window lies under the
  // pointer, exactly as for a person's click.
  movePointer(window, x, y);
  Display* xdisplay = GDK_WINDOW_XDISPLAY(window);
  std::vector<KeyCode> held = modifierKeys(xdisplay, modifiers);
  for (KeyCode code : held) XTestFakeKeyEvent(xdisplay, code, True, CurrentTime);
  XTestFakeButtonEvent(xdisplay, button, True, CurrentTime);
  XTestFakeButtonEvent(xdisplay, button, False, CurrentTime);
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    XTestFakeKeyEvent(xdisplay, *it, False, CurrentTime);
  XFlush(xdisplay);
}

void clickButton(GtkWidget* button) {
  click(GTK_BUTTON(button)->event_window, button->allocation.width / 2,
        button->allocation.height / 2);
}

CheckBoxSpot checkBoxSpot(FunctionList& list, int row) {
  GtkTreeView* view = list.view();
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  // The view knows where its cells lie once it has laid out its rows, and
  // the column where its check box lies once it has drawn them.
  GdkRectangle cell = {};
  int start = 0, width = 0;
  waitUntil([&] {
    gtk_tree_view_get_cell_area(view, path, list.column(0), &cell);
    return cell.width > 0 &&
           gtk_tree_view_column_cell_get_position(list.column(0), list.toggleRenderer(), &start,
                                                  &width) &&
           width > 0;
  });
  gtk_tree_path_free(path);
  return {cell.x + start, cell.x + start + width, cell.y + cell.height / 2};
}

void clickCheckBox(FunctionList& list, int row) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_view_scroll_to_cell(list.view(), path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
  CheckBoxSpot spot = checkBoxSpot(list, row);
  ASSERT_GT(spot.right, spot.left) << "row " << row << " was never laid out";
  bool before = list.isTicked(row);
  click(gtk_tree_view_get_bin_window(list.view()), (spot.left + spot.right) / 2, spot.middleY);
  ASSERT_TRUE(waitUntil([&] { return list.isTicked(row) != before; }))
      << "row " << row << " did not flip";
}

void selectRow(FunctionList& list, int row) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(list.view());
  gtk_tree_selection_unselect_all(selection);
  gtk_tree_selection_select_path(selection, path);
  gtk_tree_path_free(path);
}

void pressKey(GtkWidget* window, guint keyval, GdkModifierType modifiers) {
  // The toolkit's simulated key warps the pointer into the window; a
  // keyboard leaves it where it was, so it goes back there.
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkScreen* screen = nullptr;
  int x = 0, y = 0;
  gdk_display_get_pointer(display, &screen, &x, &y, nullptr);
  gdk_test_simulate_key(window->window, -1, -1, keyval, modifiers, GDK_KEY_PRESS);
  gdk_test_simulate_key(window->window, -1, -1, keyval, modifiers, GDK_KEY_RELEASE);
  gdk_display_warp_pointer(display, screen, x, y);
}

namespace {

struct KeyStroke {
  KeyCode code = 0;
  bool shifted = false;  // the keyval lies on the key's second level
};

// The keycode and level of `keyval` in the keymap's first group, if any.
bool lookUpKey(guint keyval, KeyStroke* stroke) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &count))
    return false;
  bool found = false;
  for (int level = 0; level < 2 && !found; ++level)
    for (gint i = 0; i < count && !found; ++i)
      if (keys[i].group == 0 && keys[i].level == level) {
        *stroke = {static_cast<KeyCode>(keys[i].keycode), level == 1};
        found = true;
      }
  g_free(keys);
  return found;
}

// Puts `keyval` on both levels of a keycode that carries nothing, and waits
// until the toolkit's keymap shows it there.
KeyStroke addKey(guint keyval) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int lowest = 0, highest = 0;
  XDisplayKeycodes(xdisplay, &lowest, &highest);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(xdisplay, lowest, highest - lowest + 1, &perCode);
  int spare = 0;
  for (int code = highest; code >= lowest && !spare; --code) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i)
      empty = empty && map[(code - lowest) * perCode + i] == NoSymbol;
    if (empty) spare = code;
  }
  XFree(map);
  EXPECT_NE(spare, 0) << "no spare keycode for keyval " << keyval;
  KeySym both[2] = {keyval, keyval};
  XChangeKeyboardMapping(xdisplay, spare, 2, both, 1);
  XSync(xdisplay, False);
  KeyStroke stroke;
  EXPECT_TRUE(waitUntil([&] { return lookUpKey(keyval, &stroke); }))
      << "the toolkit never saw keyval " << keyval << " on keycode " << spare;
  return stroke;
}

void sendKey(Display* xdisplay, KeyCode code, bool press) {
  XTestFakeKeyEvent(xdisplay, code, press, CurrentTime);
}

}  // namespace

void typeKey(guint keyval, GdkModifierType modifiers) {
  KeyStroke stroke;
  if (!lookUpKey(keyval, &stroke)) stroke = addKey(keyval);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  if (stroke.shifted) modifiers = GdkModifierType(modifiers | GDK_SHIFT_MASK);
  std::vector<KeyCode> held = modifierKeys(xdisplay, modifiers);
  for (KeyCode code : held) sendKey(xdisplay, code, true);
  sendKey(xdisplay, stroke.code, true);
  sendKey(xdisplay, stroke.code, false);
  for (auto it = held.rbegin(); it != held.rend(); ++it) sendKey(xdisplay, *it, false);
  // The server handles fake input between requests: once this round trip
  // returns, the key's events are on their way to the toolkit.
  XSync(xdisplay, False);
}

void typeText(const std::string& text) {
  for (const char* c = text.c_str(); *c; c = g_utf8_next_char(c))
    typeKey(gdk_unicode_to_keyval(g_utf8_get_char(c)));
}

namespace {

void collectLabelTexts(GtkWidget* widget, std::vector<std::string>* texts) {
  if (GTK_IS_LABEL(widget)) texts->push_back(gtk_label_get_text(GTK_LABEL(widget)));
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* it = children; it; it = it->next) collectLabelTexts(GTK_WIDGET(it->data), texts);
  g_list_free(children);
}

}  // namespace

std::vector<std::string> labelTexts(GtkWidget* root) {
  std::vector<std::string> texts;
  collectLabelTexts(root, &texts);
  return texts;
}

BoxAnswerer::BoxAnswerer(std::string title) : title_(std::move(title)) {
  source_ = g_timeout_add(20, answer, this);
}

BoxAnswerer::~BoxAnswerer() { g_source_remove(source_); }

std::vector<std::string> BoxAnswerer::take() { return std::exchange(texts_, {}); }

gboolean BoxAnswerer::answer(gpointer self) {
  auto* answerer = static_cast<BoxAnswerer*>(self);
  if (GtkWidget* box = findToplevel(answerer->title_)) {
    for (auto& text : labelTexts(box))
      if (text != "OK") answerer->texts_.push_back(std::move(text));
    gtk_button_clicked(GTK_BUTTON(findButton(box, "OK")));
  }
  return G_SOURCE_CONTINUE;
}

void requestClose(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(window->window);
  event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_CLOSE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = GDK_CURRENT_TIME;
  event.xclient.data.l[1] = 2;  // the request comes from a pager, as a user's click does
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_get_default_root_window()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(xdisplay);
}

void frameOrigin(GtkWidget* window, int* x, int* y) {
  GdkRectangle frame;
  gdk_window_get_frame_extents(window->window, &frame);
  *x = frame.x;
  *y = frame.y;
}

bool isFramed(GtkWidget* window) {
  if (!isOnScreen(window)) return false;
  int frameX = 0, frameY = 0, x = 0, y = 0;
  frameOrigin(window, &frameX, &frameY);
  gdk_window_get_origin(window->window, &x, &y);
  return frameX != x || frameY != y;
}

}  // namespace gui
