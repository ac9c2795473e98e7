// main() of every window test: the toolkit starts on the X server that
// scripts/run-in-x provides, and a watchdog ends a test that hangs in a
// dialog instead of letting it block the whole suite.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
void onWatchdog(int) {
  const char message[] = "window test: watchdog fired, a test hung\n";
  (void)!write(2, message, sizeof message - 1);
  _exit(3);
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The X server's own cursors: a theme's animated ones (the watch) show
  // another picture every few milliseconds, and tests compare the cursor
  // on the screen with one they have seen.
  setenv("XCURSOR_CORE", "1", 1);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "window test: no X display\n");
    return 1;
  }
  std::signal(SIGALRM, onWatchdog);
  alarm(240);
  return RUN_ALL_TESTS();
}
