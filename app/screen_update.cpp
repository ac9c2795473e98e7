#include "app/screen_update.hpp"

#include "app/toolkit_owners.hpp"

namespace ScreenUpdate {

namespace {

// Enough for the exposes and redraws of a few windows many times over.
constexpr gint64 kEventBudgetUs = 200 * 1000;

}  // namespace

void now() {
  // The round trip first: every event the server has for us is then queued.
  gdk_flush();
  const gint64 deadline = g_get_monotonic_time() + kEventBudgetUs;
  // The window system's events first, straight from the queue: a window
  // going off the screen brings dozens (visibility, crossing, exposes), and
  // a main loop iteration for each would also poll every other source.
  while (g_get_monotonic_time() < deadline) {
    GdkEventPtr event(gdk_event_get());
    if (!event) break;
    gtk_main_do_event(event.get());
  }
  while (gtk_events_pending() && g_get_monotonic_time() < deadline) gtk_main_iteration_do(FALSE);
  gdk_window_process_all_updates();
  gdk_flush();
}

BusyCursor::BusyCursor(GtkWidget* window) {
  if (!window || !gtk_widget_get_realized(window)) return;
  window_ = window;
  GdkCursor* watch = gdk_cursor_new_for_display(gtk_widget_get_display(window), GDK_WATCH);
  gdk_window_set_cursor(window->window, watch);
  gdk_cursor_unref(watch);  // the window holds it now
  now();
}

BusyCursor::~BusyCursor() { end(); }

void BusyCursor::end() {
  if (!window_) return;
  gdk_window_set_cursor(window_->window, nullptr);
  gdk_flush();
  window_ = nullptr;
}

}  // namespace ScreenUpdate
