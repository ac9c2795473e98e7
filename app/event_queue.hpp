// The list of pending events shared by the main loop and the return-type
// dialog's loop. Pure bookkeeping: windows and controls are opaque handles.
#pragma once

#include <optional>
#include <vector>

enum class EventKind {
  CloseRequest,  // a window's close button or menu item
  Control,       // a click, change or selection in one control
};

struct Event {
  EventKind kind = EventKind::Control;
  const void* window = nullptr;   // the toplevel the event comes from
  const void* control = nullptr;  // the control concerned (Control events)

  bool operator==(const Event&) const = default;
};

// Last in, first out: take() hands out the most recently posted event.
class EventQueue {
 public:
  void post(const Event& event);
  // A button click is dropped while the newest pending event is a close
  // request, so that a click racing a close cannot outlive the window.
  void postButtonClick(const Event& event);
  std::optional<Event> take();
  bool empty() const { return events_.empty(); }
  void clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
};
