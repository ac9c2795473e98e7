// Owners for the toolkit's own values that are freed by a function of
// their own rather than by g_object_unref: tree paths, events, font
// descriptions and toplevel windows.
#pragma once

#include <gtk/gtk.h>

#include <memory>

struct TreePathDeleter {
  void operator()(GtkTreePath* path) const { gtk_tree_path_free(path); }
};
// One GtkTreePath, freed with gtk_tree_path_free.
using TreePathPtr = std::unique_ptr<GtkTreePath, TreePathDeleter>;

struct GdkEventDeleter {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
// One GdkEvent copy (gtk_get_current_event, gdk_event_get), freed with
// gdk_event_free.
using GdkEventPtr = std::unique_ptr<GdkEvent, GdkEventDeleter>;

struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
// One PangoFontDescription, freed with pango_font_description_free.
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

struct WidgetDestroyer {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
// A toplevel the program made, destroyed with gtk_widget_destroy.
using DestroyedWidgetPtr = std::unique_ptr<GtkWidget, WidgetDestroyer>;
