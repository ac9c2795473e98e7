// The "Change type" window: the nine return types in a drop-down, "Ok" and
// "Cancel"; Return chooses as Ok does, Escape ends as Cancel does. Runs its
// own loop on the shared event wait.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace ReturnTypeDialog {

// The chosen return type, or empty on "Cancel" or the window's close;
// nullopt when the dialog's window cannot be made (nothing was shown). The
// caller decides what that failure means for the program. The drop-down
// opens on `current`, the row's return type, so that Return at once keeps
// it; on Long when `current` is none of the return types.
std::optional<std::string> run(GtkWidget* parent, const std::string& current = "Long");

}  // namespace ReturnTypeDialog
