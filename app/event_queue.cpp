/*
 * Keeps pending events in a vector used as a stack, newest at the back.
 */
#include "app/event_queue.hpp"

void EventQueue::post(const Event& event) { events_.push_back(event); }

void EventQueue::postButtonClick(const Event& event) {
  // A close request below the newest event does not stop a click.
  if (!events_.empty() && events_.back().kind == EventKind::CloseRequest) return;
  events_.push_back(event);
}

std::optional<Event> EventQueue::take() {
  if (events_.empty()) return std::nullopt;
  Event event = events_.back();
  events_.pop_back();
  return event;
}
