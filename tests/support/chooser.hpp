// File choosers in tests: their buttons as shown, answering them with a
// typed name as a person does, and what they did on the way to the answer.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

namespace gui {

enum class AcceptBy { Return, Click };

// What a chooser did while it accepted.
struct AcceptSeen {
  int activations = 0;          // the accept button activated, as gtk_widget_activate does
  int clicks = 0;               // "clicked" of the accept button
  std::vector<gint> responses;  // the responses that reached gtk_dialog_run
  // Whether an activation returned with the button still drawn pressed, its
  // timeout pending or its grab in force: the state in which a plain
  // GtkButton waits 250 ms before it emits "clicked".
  bool leftPending = false;
};

// The action-area button of `dialog` that answers GTK_RESPONSE_ACCEPT.
GtkWidget* acceptButton(GtkWidget* dialog);

// The shown buttons of a dialog's action area, left to right: each one's
// label (the stock id for a stock button) and response.
std::vector<std::pair<std::string, gint>> actionButtons(GtkWidget* dialog);

// The response of the dialog's default button, GTK_RESPONSE_NONE without one.
gint defaultResponse(GtkWidget* dialog);

// Checks that `dialog` is the program's open dialog: a parentless modal
// chooser for one existing file, with Cancel and Open, Open the default.
void expectOpenDialog(GtkWidget* dialog);

// The chooser's filters, in order.
std::vector<GtkFileFilter*> filtersOf(GtkFileChooser* chooser);

// Whether `filter` shows a file of that name.
bool filterShows(GtkFileFilter* filter, const std::string& name);

// The chooser's current folder as it reports it (no final "/"), empty
// when it has none.
std::string currentFolder(GtkFileChooser* chooser);

// Watches `dialog` until it goes; `seen` must outlive it.
void watchAccept(GtkWidget* dialog, AcceptSeen* seen);

// Types `name` into the chooser's file name entry (shown first where the
// chooser hides it), which keeps the focus.
void typeName(GtkWidget* dialog, const std::string& name);

// Types `name` as typeName does and accepts with Return or with a real
// click on the accept button.
void acceptTypedName(GtkWidget* dialog, const std::string& name, AcceptBy how);

}  // namespace gui
