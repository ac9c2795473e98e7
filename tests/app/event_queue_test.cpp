/*
 * Checks that the event queue gives back the newest event first and refuses a button click while a
 * close request is newest, by draining it into a vector that is compared whole.
 */
#include "app/event_queue.hpp"

#include <gtest/gtest.h>

namespace {

// Only the addresses of these matter: they serve as identities for a window and its controls, and
// their values are never read.
int window, browse, infos, list;

Event control(const void* which) { return {EventKind::Control, &window, which}; }
Event closeRequest() { return {EventKind::CloseRequest, &window, nullptr}; }

std::vector<Event> drain(EventQueue& queue) {
  std::vector<Event> out;
  while (auto event = queue.take()) out.push_back(*event);
  return out;
}

TEST(EventQueue, HandsOutTheNewestEventFirst) {
  EventQueue queue;
  EXPECT_FALSE(queue.take());
  queue.post(control(&list));
  queue.postButtonClick(control(&browse));
  queue.post(closeRequest());
  EXPECT_EQ(drain(queue), (std::vector<Event>{closeRequest(), control(&browse), control(&list)}));
  EXPECT_TRUE(queue.empty());
}

TEST(EventQueue, ClickIsDroppedOnlyWhileACloseRequestIsNewest) {
  EventQueue queue;
  queue.post(closeRequest());
  queue.postButtonClick(control(&browse));  // dropped: behind the close request
  queue.post(control(&list));               // other events still post
  queue.postButtonClick(control(&infos));   // newest is no longer the close
  // Four posts leave three events, since the first click was refused.
  EXPECT_EQ(drain(queue),
            (std::vector<Event>{control(&infos), control(&list), closeRequest()}));

  queue.post(closeRequest());
  EXPECT_TRUE(queue.take());
  queue.postButtonClick(control(&browse));  // the close was taken: posts again
  EXPECT_EQ(drain(queue), std::vector<Event>{control(&browse)});
}

}  // namespace
