// Builders for Tolvane's fixed-layout windows and their controls. Each
// control builder puts its control at (x, y) of `fixed` with exactly the
// given size request and shows it; labels and buttons draw in the control
// font.
#pragma once

#include <gtk/gtk.h>

namespace Controls {

// A fixed-layout toplevel and the fixed container that fills it.
struct FixedWindow {
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
};

// A toplevel titled `title` whose client area is exactly `width` x `height`
// and cannot be resized, realised with the given window-manager decorations
// and functions, a fixed container (with a window of its own) filling it,
// and its close request posted to the event wait. Not shown yet; both
// members are nullptr when the window cannot be made.
FixedWindow fixedWindow(const char* title, int width, int height, GdkWMDecoration decorations,
                        GdkWMFunction functions);

// Sets the window-manager decorations and functions on `window`, realising
// it first.
void setWindowManagerHints(GtkWidget* window, GdkWMDecoration decorations, GdkWMFunction functions);

// Puts any widget at (x, y) of `fixed` with that size request (-1: its
// natural size) and shows it.
void place(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height);

// A left-aligned, vertically centred label in a window-less event box, which
// carries the position and size.
GtkWidget* label(GtkWidget* fixed, const char* text, int x, int y, int width, int height);

// A push button whose clicks are posted as control events of `window`.
GtkWidget* button(GtkWidget* fixed, GtkWidget* window, const char* text, int x, int y, int width,
                  int height);

}  // namespace Controls
