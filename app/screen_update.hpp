// Bringing the screen up to date before the GUI thread blocks in long work,
// and the busy cursor shown while it does.
#pragma once

#include <gtk/gtk.h>

namespace ScreenUpdate {

// Handles the toolkit events that are pending (the exposes of windows that a
// closed dialog uncovered among them), paints every area that needs it and
// waits until the X server has done all of it. Handling the events is
// bounded in time, so that a source that is always ready cannot hold it.
void now();

// While it lives, `window` shows the busy (watch) cursor; the constructor
// returns once that and everything pending is on the screen. The normal
// cursor comes back with end() or when the guard goes, whichever way the
// work ended. A window that is not realised is left alone.
class BusyCursor {
 public:
  explicit BusyCursor(GtkWidget* window);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // Shows the normal cursor again, before a box says how the work ended.
  void end();

 private:
  GtkWidget* window_ = nullptr;
};

}  // namespace ScreenUpdate
