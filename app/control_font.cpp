#include "app/control_font.hpp"

namespace {
PangoFontDescription* font = nullptr;
}

void makeControlFont() {
  if (font) return;
  font = pango_font_description_from_string("Sans");
  pango_font_description_set_size(font, 10 * PANGO_SCALE);
  pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_font_description_set_style(font, PANGO_STYLE_NORMAL);
}

void releaseControlFont() {
  if (font) pango_font_description_free(font);
  font = nullptr;
}

PangoFontDescription* controlFont() { return font; }

void applyControlFont(GtkWidget* widget) {
  if (!font || !widget) return;
  if (GTK_IS_BIN(widget) && gtk_bin_get_child(GTK_BIN(widget)))
    widget = gtk_bin_get_child(GTK_BIN(widget));
  gtk_widget_modify_font(widget, font);
}
