// The yardstick for start-up: the barest GTK+ 2 program with the same window
// as Tolvane's, a 500 x 360 top-level holding the same nine labelled
// controls at the same places in the same bold 10-point font (two labels, a
// text field, five buttons and a list with three titled columns), and
// nothing behind them. Runs until it is closed or ended by a signal.
#include <gtk/gtk.h>

namespace {

PangoFontDescription* font = nullptr;

void setFont(GtkWidget* widget) {
  if (GTK_IS_BIN(widget) && gtk_bin_get_child(GTK_BIN(widget)))
    widget = gtk_bin_get_child(GTK_BIN(widget));
  gtk_widget_modify_font(widget, font);
}

void put(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height) {
  gtk_widget_set_size_request(widget, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), widget, x, y);
}

void label(GtkWidget* fixed, const char* text, int x, int y) {
  GtkWidget* widget = gtk_label_new(text);
  gtk_misc_set_alignment(GTK_MISC(widget), 0, 0.5);
  setFont(widget);
  put(fixed, widget, x, y, 450, 20);
}

void button(GtkWidget* fixed, const char* text, int x, int y, int width) {
  GtkWidget* widget = gtk_button_new_with_label(text);
  setFont(widget);
  put(fixed, widget, x, y, width, 25);
}

void column(GtkTreeView* view, const char* title, int width, int cell) {
  GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
      title, gtk_cell_renderer_text_new(), "text", cell, nullptr);
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, width);
  gtk_tree_view_append_column(view, column);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  font = pango_font_description_from_string("Sans Bold 10");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 500, 360);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);

  label(fixed, "SO-File:", 5, 5);
  GtkWidget* entry = gtk_entry_new();
  gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
  setFont(entry);
  put(fixed, entry, 5, 25, 450, 25);
  button(fixed, "..", 455, 25, 40);
  label(fixed, "List of functions:", 5, 55);

  GtkListStore* store = gtk_list_store_new(3, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  setFont(view);
  column(GTK_TREE_VIEW(view), "Function", 180, 0);
  column(GTK_TREE_VIEW(view), "Parameter(s)", 190, 1);
  column(GTK_TREE_VIEW(view), "Return-Type", 105, 2);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  put(fixed, scrolled, 5, 75, 490, 250);

  button(fixed, "Export", 5, 330, 80);
  button(fixed, "Infos", 90, 330, 80);
  button(fixed, "Parameter(s)", 210, 330, 140);
  button(fixed, "Return-Type", 355, 330, 140);

  gtk_widget_show_all(window);
  gtk_main();
  pango_font_description_free(font);
  return 0;
}
