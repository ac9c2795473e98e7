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

// While one lives, a model made by create answers a request for the first
// row at the top (iter_children without a parent) with none; every other
// answer stays as it is. Made for the toolkit's accessible table, which
// counts rows by adding up each level's number of rows, given in one step,
// and then walks every row only to find rows with rows below them: a flat
// list has none, so the count comes out the same without the walk. Any
// other model is left alone.
class CountWithoutWalk {
 public:
  explicit CountWithoutWalk(GtkTreeModel* model);
  ~CountWithoutWalk();
  CountWithoutWalk(const CountWithoutWalk&) = delete;
  CountWithoutWalk& operator=(const CountWithoutWalk&) = delete;

 private:
  GtkTreeModel* model_;  // a reference of its own; nullptr for another model
};

}  // namespace RowSlots
