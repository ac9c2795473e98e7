/*
 * Runs a type-ahead entry in a pop-up window whose keys are handed over through takeKey. A
 * printable key opens the window and is forwarded to the entry, whose "changed" signal passes the
 * text to the listener; while it is open, some keys become steps or close it instead. The window
 * is built on the first opening, then hidden and shown again until the destructor. A timer,
 * restarted by each key taken while open, closes it when idle.
 */
#include "app/list/search_popup.hpp"

#include "app/toolkit_owners.hpp"

#include <gdk/gdkkeysyms.h>

#include <utility>

SearchPopup::SearchPopup(GtkWidget* view, Listener listener)
    : view_(view), listener_(std::move(listener)) {}

SearchPopup::~SearchPopup() {
  // The timer holds a bare pointer to this object, so it must not outlive it. The window is
  // destroyed without close(), so the listener is not told.
  if (idle_) g_source_remove(idle_);
  if (window_) gtk_widget_destroy(window_);
}

// A pop-up window, a frame and the entry, as the toolkit builds its own.
void SearchPopup::build() {
  window_ = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_screen(GTK_WINDOW(window_), gtk_widget_get_screen(view_));
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
  gtk_container_add(GTK_CONTAINER(window_), frame);
  GtkWidget* box = gtk_vbox_new(FALSE, 0);
  gtk_container_set_border_width(GTK_CONTAINER(box), 3);
  gtk_container_add(GTK_CONTAINER(frame), box);
  entry_ = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(box), entry_);
  g_signal_connect(entry_, "changed", G_CALLBACK(onChanged), this);
  gtk_widget_show_all(frame);
}

bool SearchPopup::isOpen() const { return window_ && gtk_widget_get_visible(window_); }

// Below the list, at its right edge, kept on the screen.
void SearchPopup::place() {
  GdkWindow* shown = gtk_widget_get_window(view_);
  // A view not yet realized has no window to measure, and the pop-up stays where it was.
  if (!shown) return;
  int x = 0, y = 0;
  gdk_window_get_origin(shown, &x, &y);
  int width = gdk_window_get_width(shown), height = gdk_window_get_height(shown);
  GtkRequisition size;
  gtk_widget_size_request(window_, &size);
  GdkScreen* screen = gtk_widget_get_screen(view_);
  // For a list at x = 100, 400 wide, and a pop-up 150 wide, left is 350. A list ending at the
  // bottom of a screen 1080 high puts a pop-up 30 high at 1050, over the list's last rows.
  int left = CLAMP(x + width - size.width, 0, gdk_screen_get_width(screen) - size.width);
  int top = CLAMP(y + height, 0, gdk_screen_get_height(screen) - size.height);
  gtk_window_move(GTK_WINDOW(window_), left, top);
}

void SearchPopup::open() {
  if (isOpen()) return;
  if (!window_) build();
  closing_ = false;
  // Has to come before the window is shown, so that onChanged ignores the change.
  gtk_entry_set_text(GTK_ENTRY(entry_), "");
  place();
  gtk_widget_show(window_);
  // The entry shows its cursor as a focused entry does, while the keys
  // reach it through the list.
  gtk_widget_realize(entry_);
  GdkEventPtr focus(gdk_event_new(GDK_FOCUS_CHANGE));
  // Freeing the event drops a reference on its window, so it is given one of its own.
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry_)));
  focus->focus_change.in = TRUE;
  gtk_widget_send_focus_change(entry_, focus.get());
  restartIdle();
}

void SearchPopup::close() {
  if (!isOpen() || closing_) return;
  // Should the focus change or the hiding lead back into close(), that call returns at once and
  // closed() is reported once.
  closing_ = true;
  if (idle_) g_source_remove(idle_);
  idle_ = 0;
  GdkEventPtr focus(gdk_event_new(GDK_FOCUS_CHANGE));
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry_)));
  focus->focus_change.in = FALSE;
  gtk_widget_send_focus_change(entry_, focus.get());
  gtk_widget_hide(window_);
  // Told last, when isOpen() is already false.
  listener_.closed();
}

void SearchPopup::restartIdle() {
  if (idle_) g_source_remove(idle_);
  idle_ = g_timeout_add_seconds(kIdleSeconds, onIdle, this);
}

gboolean SearchPopup::onIdle(gpointer self) {
  auto* popup = static_cast<SearchPopup*>(self);
  // Cleared first, so that close() does not remove the source that is now running; the return
  // value ends it.
  popup->idle_ = 0;
  popup->close();
  return G_SOURCE_REMOVE;
}

void SearchPopup::onChanged(GtkEditable*, gpointer self) {
  auto* popup = static_cast<SearchPopup*>(self);
  // Emptied on opening, before anything was typed: nothing to search.
  if (!popup->isOpen()) return;
  popup->listener_.typed(gtk_entry_get_text(GTK_ENTRY(popup->entry_)));
}

// The key as the entry's own window would have had it.
void SearchPopup::forward(GdkEventKey* event) {
  GdkEventPtr copy(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  // The copy came with a reference on the original window, which is given up before the entry's
  // window takes its place.
  g_object_unref(copy->key.window);
  copy->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry_)));
  gtk_widget_event(entry_, copy.get());
}

namespace {

// Whether the key types a character of a name: no Control or Alt held, and
// a printable character other than the space.
bool typesCharacter(const GdkEventKey* event) {
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  gunichar character = gdk_keyval_to_unicode(event->keyval);
  return character != 0 && character != ' ' && g_unichar_isprint(character);
}

}  // namespace

bool SearchPopup::takeKey(GdkEventKey* event) {
  if (!isOpen()) {
    if (!typesCharacter(event)) return false;
    // The order matters: forward needs the entry's realized window, and onChanged drops text that
    // arrives while the pop-up is closed.
    open();
    forward(event);
    return true;
  }
  restartIdle();
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  // Shift turns the key value into a capital G, so both are tested; Ctrl+G steps forward and
  // Ctrl+Shift+G back.
  const bool ctrlG = (event->keyval == GDK_g || event->keyval == GDK_G) &&
                     (mods & GDK_CONTROL_MASK);
  switch (event->keyval) {
    case GDK_Escape:
    case GDK_Tab:
    case GDK_KP_Tab:
    case GDK_ISO_Left_Tab:
    case GDK_Return:
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
      // The key is used up here, so Enter closes the search without also reaching the list.
      close();
      return true;
    case GDK_Up:
    case GDK_KP_Up:
      listener_.step(false);
      return true;
    case GDK_Down:
    case GDK_KP_Down:
      listener_.step(true);
      return true;
    default:
      break;
  }
  if (ctrlG) {
    listener_.step(!(mods & GDK_SHIFT_MASK));
    return true;
  }
  // Everything else is the entry's, the space included, though a space cannot open the search. It
  // counts as taken even if the entry makes no use of it.
  forward(event);
  return true;
}
