/*
 * Builds toplevels and puts controls into them at fixed coordinates. The container from
 * fixedWindow is what label and button fill through place, while clicks and close requests are
 * wired to EventWait and so arrive as queued events. Labels and buttons take the control font as
 * they are made, so that font has to exist first.
 */
#include "app/controls.hpp"

#include "app/control_font.hpp"
#include "app/event_wait.hpp"

namespace Controls {

FixedWindow fixedWindow(const char* title, int width, int height, GdkWMDecoration decorations,
                        GdkWMFunction functions) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return {};
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  // A window that cannot be resized follows its size request and not its default size, so this
  // call is what fixes the size.
  gtk_widget_set_size_request(window, width, height);
  setWindowManagerHints(window, decorations, functions);

  GtkWidget* vbox = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), vbox);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_fixed_set_has_window(GTK_FIXED(fixed), TRUE);
  gtk_box_pack_start(GTK_BOX(vbox), fixed, TRUE, TRUE, 0);

  EventWait::connectCloseRequest(window);
  return {window, fixed};
}

void setWindowManagerHints(GtkWidget* window, GdkWMDecoration decorations,
                           GdkWMFunction functions) {
  // The GdkWindow used below exists only once the widget is realised.
  gtk_widget_realize(window);
  gdk_window_set_decorations(window->window, decorations);
  gdk_window_set_functions(window->window, functions);
}

void place(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height) {
  gtk_widget_set_size_request(widget, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), widget, x, y);
  gtk_widget_show_all(widget);
}

GtkWidget* label(GtkWidget* fixed, const char* text, int x, int y, int width, int height) {
  GtkWidget* box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
  GtkWidget* shown = gtk_label_new(text);
  gtk_misc_set_alignment(GTK_MISC(shown), 0.0, 0.5);
  ControlFont::apply(shown);
  gtk_container_add(GTK_CONTAINER(box), shown);
  place(fixed, box, x, y, width, height);
  return box;
}

GtkWidget* button(GtkWidget* fixed, GtkWidget* window, const char* text, int x, int y, int width,
                  int height) {
  GtkWidget* made = gtk_button_new_with_label(text);
  // The label child exists already, so the font reaches it.
  ControlFont::apply(made);
  EventWait::connectButton(window, made);
  place(fixed, made, x, y, width, height);
  return made;
}

}  // namespace Controls
