// The chooser's accepting button: a GtkButton that answers "activate" with
// "clicked" at once.
#pragma once

#include <gtk/gtk.h>

namespace InstantButton {

// A new stock button (floating, as gtk_button_new_from_stock) labelled with
// `stock`. Activating it emits "clicked" at once; in everything else it is
// a GtkButton.
GtkWidget* create(const char* stock);

}  // namespace InstantButton
