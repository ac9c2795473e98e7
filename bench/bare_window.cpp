// The yardstick for start-up: the barest GTK+ 2 program with the same kind
// of window, a 500 x 360 top-level holding an empty tree view in a scrolled
// window. With --titled-column the view gets one column titled "Function",
// so that it draws text (and loads fonts) like any window with words in it.
// Runs until it is closed or ended by a signal.
#include <gtk/gtk.h>

#include <cstring>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool titled = argc > 1 && std::strcmp(argv[1], "--titled-column") == 0;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 500, 360);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = gtk_tree_view_new();
  if (titled) {
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), 0, "Function",
                                                gtk_cell_renderer_text_new(), "text", 0,
                                                nullptr);
  }
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_container_add(GTK_CONTAINER(window), scrolled);

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
