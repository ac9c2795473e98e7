/*
 * Turns GTK signals into events on one program-wide stack. The handlers only post; next() runs the
 * toolkit, and with it the handlers, when no event is waiting.
 */
#include "app/event_wait.hpp"

namespace EventWait {

EventQueue& pending() {
  static EventQueue queue;
  return queue;
}

std::optional<Event> next() {
  if (auto event = pending().take()) return event;
  gtk_main_iteration();
  // An iteration may post nothing, for example when it only repaints, so callers must expect
  // nullopt and ask again.
  return pending().take();
}

void postControl(GtkWidget* window, GtkWidget* control) {
  pending().post({EventKind::Control, window, control});
}

namespace {

void onClicked(GtkButton* button, gpointer window) {
  pending().postButtonClick({EventKind::Control, window, button});
}

gboolean onDeleteEvent(GtkWidget* window, GdkEvent*, gpointer) {
  pending().post({EventKind::CloseRequest, window, nullptr});
  return TRUE;  // never let the toolkit destroy the window by itself
}

}  // namespace

void connectButton(GtkWidget* window, GtkWidget* button) {
  g_signal_connect(button, "clicked", G_CALLBACK(onClicked), window);
}

void connectCloseRequest(GtkWidget* window) {
  g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), nullptr);
}

void processPending() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace EventWait
