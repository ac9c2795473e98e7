// The "Change type" window: the nine return types in a drop-down, "Ok" and
// "Cancel". Runs its own loop on the shared event wait.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace ReturnTypeDialog {

// The chosen return type, or empty on "Cancel" or the window's close.
std::string run(GtkWidget* parent);

}  // namespace ReturnTypeDialog
