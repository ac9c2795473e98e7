// The one font every control is drawn in (Sans 10 bold), set by the main
// window before it creates its controls.
#pragma once

#include <gtk/gtk.h>

namespace ControlFont {

// Makes the control font and keeps it until release().
void make();
void release();
// The control font, or nullptr before make().
PangoFontDescription* font();
// Sets the control font on `widget`; a button or event box passes it to
// the label inside. Does nothing before make().
void apply(GtkWidget* widget);

}  // namespace ControlFont
