/*
 * Holds one Pango font description for all controls; a widget passed to apply before make keeps
 * the toolkit's font.
 */
#include "app/control_font.hpp"

#include "app/toolkit_owners.hpp"

namespace ControlFont {

namespace {
FontDescriptionPtr current;
}

void make() {
  if (current) return;
  current.reset(pango_font_description_from_string("Sans"));
  pango_font_description_set_size(current.get(), 10 * PANGO_SCALE);
  pango_font_description_set_weight(current.get(), PANGO_WEIGHT_BOLD);
  pango_font_description_set_style(current.get(), PANGO_STYLE_NORMAL);
}

void release() { current.reset(); }

PangoFontDescription* font() { return current.get(); }

void apply(GtkWidget* widget) {
  if (!current || !widget) return;
  // A button's text is drawn by its child label, which a font set on the button itself would not
  // reach.
  if (GTK_IS_BIN(widget) && gtk_bin_get_child(GTK_BIN(widget)))
    widget = gtk_bin_get_child(GTK_BIN(widget));
  gtk_widget_modify_font(widget, current.get());
}

}  // namespace ControlFont
