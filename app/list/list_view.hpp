// The function list's tree view: a GtkTreeView in every way, of a type of
// its own so that its accessible can be one of its own too
// (ListViewAccessible), which reads a million rows without the toolkit's
// walks from the first row.
#pragma once

#include <gtk/gtk.h>

namespace ListView {

// A new tree view (floating, as gtk_tree_view_new_with_model) that shows
// `model`.
GtkWidget* create(GtkTreeModel* model);

}  // namespace ListView
