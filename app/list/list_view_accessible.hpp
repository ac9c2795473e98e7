// The accessible of the function list's tree view. With the accessibility
// bridge loaded, it is the toolkit's own accessible table for tree views,
// answering every question as it does, except that in a flat row model
// (RowSlots) it walks no rows: it counts them without a walk whenever it
// hands out a cell (with a million rows that walk took tens of milliseconds
// on each key press in the list and on each cell read through the table),
// and it finds a row by its number in one step, where the toolkit's
// recursive walk overflows the stack past about 65,000 rows. A cell of the
// first column (the tick and the name) is freed once nothing holds it or
// its parts, where the toolkit's own is kept for good and slows every later
// cell read. The selected rows it counts and lists from the set the view's
// owner keeps (ListView::setSelectedRows), where the toolkit walks every row.
#pragma once

#include <gtk/gtk.h>

namespace ListViewAccessible {

// The accessible's type, a subclass of the toolkit's accessible for tree
// views registered on the first call; G_TYPE_INVALID when that is not a
// table that can be derived from (no bridge loaded).
GType type();

}  // namespace ListViewAccessible
