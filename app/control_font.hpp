// The one font every control is drawn in (Sans 10 bold), set by the main
// window before it creates its controls.
#pragma once

#include <gtk/gtk.h>

// Makes the control font and keeps it until releaseControlFont().
void makeControlFont();
void releaseControlFont();
// The control font, or nullptr before makeControlFont().
PangoFontDescription* controlFont();
// Sets the control font on `widget`; a button or event box passes it to
// the label inside. Does nothing before makeControlFont().
void applyControlFont(GtkWidget* widget);
