// The function list's tree view: a GtkTreeView in every way, of a type of
// its own so that its accessible can be one of its own too
// (ListViewAccessible), which reads a million rows without the toolkit's
// walks from the first row.
#pragma once

#include <gtk/gtk.h>

class RowSet;

namespace ListView {

// A new tree view (floating, as gtk_tree_view_new_with_model) that shows
// `model`.
GtkWidget* create(GtkTreeModel* model);

// The rows selected in `view`, kept by its owner as they change, so that
// the accessible counts and lists them without the toolkit's walk over
// every row; nullptr (the default) leaves the question to the toolkit. The
// set must outlive its use here, or be taken back first.
void setSelectedRows(GtkWidget* view, const RowSet* rows);
const RowSet* selectedRows(GtkWidget* view);

}  // namespace ListView
