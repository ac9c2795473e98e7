#include "app/instant_button.hpp"

// A file chooser accepts by activating its accept button with
// gtk_widget_activate: after it has checked a typed name, and again after a
// click on the button (the click only starts the check). A plain GtkButton
// answers "activate" by grabbing the keyboard, drawing itself pressed and
// emitting "clicked" only when a 250 ms timeout ends or the key goes up, so
// every accept waited a quarter of a second with the dialog frozen on the
// screen. This button emits "clicked" at once instead: no timeout, grab or
// pressed state is ever set up, so none can be left behind, and the dialog's
// response follows the chooser's own check without delay.

namespace {

struct TolvaneInstantButton {
  GtkButton parent;
};

struct TolvaneInstantButtonClass {
  GtkButtonClass parent_class;
};

G_DEFINE_TYPE(TolvaneInstantButton, tolvane_instant_button, GTK_TYPE_BUTTON)

void activate(GtkButton* button) { gtk_button_clicked(button); }

void tolvane_instant_button_class_init(TolvaneInstantButtonClass* klass) {
  GTK_BUTTON_CLASS(klass)->activate = activate;
}

void tolvane_instant_button_init(TolvaneInstantButton*) {}

}  // namespace

namespace InstantButton {

GtkWidget* create(const char* stock) {
  return GTK_WIDGET(g_object_new(tolvane_instant_button_get_type(), "label", stock, "use-stock",
                                 TRUE, "use-underline", TRUE, nullptr));
}

}  // namespace InstantButton
