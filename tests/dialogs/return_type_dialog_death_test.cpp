// A return-type dialog whose window cannot be created: the dialog reports
// it and shows nothing; the Return-Type command shows the "Error" box and
// ends the program. This binary is linked with --wrap=gtk_window_new, so
// that the stand-in below decides whether a toplevel can be made; the
// program itself has no such hook.
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "dialogs/return_type_dialog.hpp"
#include "support/gui_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
bool refuseWindows = false;
}  // namespace

extern "C" {
GtkWidget* __real_gtk_window_new(GtkWindowType type);

// Every toplevel the program makes comes through here.
GtkWidget* __wrap_gtk_window_new(GtkWindowType type) {
  return refuseWindows ? nullptr : __real_gtk_window_new(type);
}
}

namespace {

// The real main window with one row, selected; from then on no toplevel can
// be made.
class ReturnTypeDialogDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MainWindow::create());
    MainWindow::functionList().appendRows({"alpha\n\nLong"});
    ASSERT_TRUE(gui::waitUntil([] { return gui::isOnScreen(MainWindow::window()); }));
    gui::selectRow(MainWindow::functionList(), 0);
    refuseWindows = true;
  }
  void TearDown() override {
    refuseWindows = false;
    MainWindow::destroy();
  }
};

TEST_F(ReturnTypeDialogDeathTest, TheDialogReportsAWindowThatCannotBeCreatedAndShowsNothing) {
  gui::BoxAnswerer errors("Error");
  // A box runs a loop of its own: one shown would be answered, and kept,
  // before run() returns.
  EXPECT_EQ(ReturnTypeDialog::run(MainWindow::window()), std::nullopt);
  EXPECT_TRUE(errors.take().empty()) << "the dialog showed a box itself";
  EXPECT_TRUE(gui::findToplevel("Tolvane")) << "the main window stays";
  EXPECT_EQ(MainWindow::functionList().cellText(0, 2), "Long");
}

// Runs in the death test's own process: the Return-Type command reports the
// box it sees and whether the main window is gone when the process exits.
void returnTypeWithoutAWindow() {
  std::atexit([] {
    std::fprintf(stderr, "at exit: main window %s\n", MainWindow::window() ? "open" : "destroyed");
  });
  gui::whenShown("Error", [](GtkWidget* box) {
    std::string texts;
    for (const std::string& text : gui::labelTexts(box))
      if (text != "OK") texts += (texts.empty() ? "" : "|") + text;
    std::fprintf(stderr, "box \"%s\": %s\n", gtk_window_get_title(GTK_WINDOW(box)), texts.c_str());
    if (GtkWidget* ok = gui::findButton(box, "OK")) gtk_button_clicked(GTK_BUTTON(ok));
  });
  MainWindow::returnTypeCommand();
  std::fprintf(stderr, "the command returned\n");
}

TEST_F(ReturnTypeDialogDeathTest, TheCommandEndsTheProgramAfterItsMessage) {
  // A fresh process of its own: a forked copy would share this one's
  // connection to the X server.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(returnTypeWithoutAWindow(), testing::ExitedWithCode(0),
              "box \"Error\": Unkown error\\.\n.*at exit: main window destroyed");
}

}  // namespace
