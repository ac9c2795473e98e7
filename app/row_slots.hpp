// The rows a tree view shows when the cells are drawn from elsewhere: a flat
// model of N rows that carry no values of their own. A row is an index and
// nothing more, so the model costs no memory per row, every step through it
// is constant time, and a view (or its accessible table) that walks or counts
// all rows does so in a tight loop.
#pragma once

#include <gtk/gtk.h>

namespace RowSlots {

// A new model of `count` rows (a new reference). Its one column is a boolean
// that reads FALSE; its iterators stay valid while the row exists.
GtkTreeModel* create(int count);

// The number of rows of a model made by create.
int count(GtkTreeModel* model);

// Adds one row at the end and tells the model's views, as a store would.
void append(GtkTreeModel* model);

// Removes the last row, if there is one, and tells the model's views.
void removeLast(GtkTreeModel* model);

// The row an iterator of such a model stands for.
int index(const GtkTreeIter* iter);

}  // namespace RowSlots
