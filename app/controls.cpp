#include "app/controls.hpp"

#include "app/control_font.hpp"
#include "app/event_wait.hpp"

void placeControl(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height) {
  gtk_widget_set_size_request(widget, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), widget, x, y);
  gtk_widget_show_all(widget);
}

GtkWidget* newLabelControl(GtkWidget* fixed, const char* text, int x, int y, int width,
                           int height) {
  GtkWidget* box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
  GtkWidget* label = gtk_label_new(text);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  applyControlFont(label);
  gtk_container_add(GTK_CONTAINER(box), label);
  placeControl(fixed, box, x, y, width, height);
  return box;
}

GtkWidget* newButtonControl(GtkWidget* fixed, GtkWidget* window, const char* text, int x, int y,
                            int width, int height) {
  GtkWidget* button = gtk_button_new_with_label(text);
  applyControlFont(button);
  EventWait::connectButton(window, button);
  placeControl(fixed, button, x, y, width, height);
  return button;
}
