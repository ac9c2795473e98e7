// The function list's tree view: a GtkTreeView in every way, of a type of
// its own so that its accessible can be one of its own too. With the
// accessibility bridge loaded, that accessible is the toolkit's own
// accessible table for tree views, answering every question as it does,
// except that it no longer walks all rows of a flat row model (RowSlots)
// to count them whenever it hands out a cell: with a million rows that
// walk took tens of milliseconds on each key press in the list and on each
// cell read through the table.
#pragma once

#include <gtk/gtk.h>

namespace ListView {

// A new tree view (floating, as gtk_tree_view_new_with_model) that shows
// `model`.
GtkWidget* create(GtkTreeModel* model);

}  // namespace ListView
