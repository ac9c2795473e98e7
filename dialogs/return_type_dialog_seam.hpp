// For tests only: replaces how the dialog's window is made, so that a test
// can make its creation fail. The program itself never includes this.
#pragma once

#include <gtk/gtk.h>

namespace ReturnTypeDialog::forTests {

// Makes the dialog's toplevel window; nullptr means it cannot be created.
using WindowFactory = GtkWidget* (*)();

// Uses `factory` from the next opening on (nullptr restores the toolkit's
// own); returns the factory used before.
WindowFactory setWindowFactory(WindowFactory factory);

}  // namespace ReturnTypeDialog::forTests
