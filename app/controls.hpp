// Builders for the controls of Tolvane's fixed-layout windows. Each puts its
// control at (x, y) of `fixed` with exactly the given size request and shows
// it; labels and buttons draw in the control font.
#pragma once

#include <gtk/gtk.h>

void placeControl(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height);

// A left-aligned, vertically centred label in a window-less event box, which
// carries the position and size.
GtkWidget* newLabelControl(GtkWidget* fixed, const char* text, int x, int y, int width,
                           int height);

// A push button whose clicks are posted as control events of `window`.
GtkWidget* newButtonControl(GtkWidget* fixed, GtkWidget* window, const char* text, int x, int y,
                            int width, int height);
