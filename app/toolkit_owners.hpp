// Owners for the toolkit's own values that are freed by a function of
// their own rather than by g_object_unref: tree paths and font descriptions.
#pragma once

#include <gtk/gtk.h>

#include <memory>

struct TreePathDeleter {
  void operator()(GtkTreePath* path) const { gtk_tree_path_free(path); }
};
// One GtkTreePath, freed with gtk_tree_path_free.
using TreePathPtr = std::unique_ptr<GtkTreePath, TreePathDeleter>;

struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
// One PangoFontDescription, freed with pango_font_description_free.
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;
