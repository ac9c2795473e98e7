#include "app/control_font.hpp"

namespace ControlFont {

namespace {
PangoFontDescription* current = nullptr;
}

void make() {
  if (current) return;
  current = pango_font_description_from_string("Sans");
  pango_font_description_set_size(current, 10 * PANGO_SCALE);
  pango_font_description_set_weight(current, PANGO_WEIGHT_BOLD);
  pango_font_description_set_style(current, PANGO_STYLE_NORMAL);
}

void release() {
  if (current) pango_font_description_free(current);
  current = nullptr;
}

PangoFontDescription* font() { return current; }

void apply(GtkWidget* widget) {
  if (!current || !widget) return;
  if (GTK_IS_BIN(widget) && gtk_bin_get_child(GTK_BIN(widget)))
    widget = gtk_bin_get_child(GTK_BIN(widget));
  gtk_widget_modify_font(widget, current);
}

}  // namespace ControlFont
