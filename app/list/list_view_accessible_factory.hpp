// The factory that the toolkit asks for the accessible of each list view:
// it makes a ListViewAccessible where the toolkit would make its own.
#pragma once

#include <gtk/gtk.h>

namespace ListViewAccessibleFactory {

// Tells the toolkit, on the first call, to make the accessibles of widgets
// of `viewType` with this factory; without a bridge they keep the
// toolkit's default.
void useFor(GType viewType);

}  // namespace ListViewAccessibleFactory
