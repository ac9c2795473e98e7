// Builders for Tolvane's fixed-layout windows and their controls. Each
// control builder puts its control at (x, y) of `fixed` with exactly the
// given size request and shows it; labels and buttons draw in the control
// font.
#pragma once

#include <gtk/gtk.h>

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
FixedWindow newFixedWindow(const char* title, int width, int height,
                           GdkWMDecoration decorations, GdkWMFunction functions);

void placeControl(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height);

// A left-aligned, vertically centred label in a window-less event box, which
// carries the position and size.
GtkWidget* newLabelControl(GtkWidget* fixed, const char* text, int x, int y, int width,
                           int height);

// A push button whose clicks are posted as control events of `window`.
GtkWidget* newButtonControl(GtkWidget* fixed, GtkWidget* window, const char* text, int x, int y,
                            int width, int height);
