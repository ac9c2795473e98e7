// Posting toolkit signals into the pending-event list, and the wait that both
// the main loop and the return-type dialog's loop read events through.
#pragma once

#include "app/event_queue.hpp"

#include <gtk/gtk.h>

#include <optional>

namespace EventWait {

// The one pending-event list of the program.
EventQueue& pending();

// Takes the newest pending event; with none, runs one blocking iteration of
// the toolkit's main loop and returns what it posted, if anything.
std::optional<Event> next();

// Posts a control event of `control` in toplevel `window`.
void postControl(GtkWidget* window, GtkWidget* control);

// Connects the button's "clicked" to a button-click event (which is not
// posted while the newest pending event is a close request).
void connectButton(GtkWidget* window, GtkWidget* button);

// Connects the window's "delete-event" to a close request; the toolkit then
// never destroys the window by itself.
void connectCloseRequest(GtkWidget* window);

// Runs the toolkit's main loop until nothing is pending, without blocking.
void processPending();

}  // namespace EventWait
