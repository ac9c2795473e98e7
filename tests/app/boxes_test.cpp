// The message box and the input box, answered the ways a person can.
#include "app/boxes.hpp"
#include "app/event_wait.hpp"
#include "support/gui_helpers.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

GtkWidget* entryOf(GtkWidget* box) { return gui::findDescendant(box, GTK_TYPE_ENTRY); }

// Emits the clicked signal directly, without a pointer or key event.
void pressOk(GtkWidget* box) { gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK"))); }

TEST(MessageBox, ShowsItsTextAndReturnsWhenOkIsPressed) {
  bool checked = false;
  // Registered before the box exists, because Boxes::message below returns only once the box has
  // been answered; the checks and the press of OK run inside that call.
  gui::whenShown("Notice", [&](GtkWidget* box) {
    GtkWidget* label = gui::findDescendant(box, GTK_TYPE_LABEL);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "first line\nsecond line");
    int xpad = 0, ypad = 0;
    gtk_misc_get_padding(GTK_MISC(label), &xpad, &ypad);
    EXPECT_EQ(xpad, 10);
    EXPECT_EQ(ypad, 10);
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(box)));
    EXPECT_FALSE(gtk_window_get_transient_for(GTK_WINDOW(box)));
    GdkWMDecoration decorations;
    ASSERT_TRUE(gdk_window_get_decorations(box->window, &decorations));
    // Compared for equality, so an extra decoration such as a maximize button or a resize handle
    // fails the test as surely as a missing one.
    EXPECT_EQ(decorations, GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU | GDK_DECOR_MINIMIZE);
    GtkWidget* ok = gui::findButton(box, "OK");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(gtk_widget_is_focus(ok));
    // Set after the ASSERT lines, which leave only this lambda when they fail; the expectation
    // after the call thus also shows that the checks got this far.
    checked = true;
    pressOk(box);
  });
  Boxes::message("Notice", "first line\nsecond line");
  EXPECT_TRUE(checked);
  EXPECT_FALSE(gui::findToplevel("Notice"));
}

TEST(MessageBox, EscapeEndsItToo) {
  gui::whenShown("Escaped", [](GtkWidget* box) { gui::pressKey(box, GDK_Escape); });
  Boxes::message("Escaped", "text");
  EXPECT_FALSE(gui::findToplevel("Escaped"));
}

// Every way an input box can end, and the answer it gives.
TEST(InputBox, OkAndReturnAnswerEscapeAndCloseCancel) {
  // An expected nullopt means the box was cancelled, while an empty string is an accepted answer:
  // OK on an emptied entry gives "", not nullopt.
  struct Case {
    const char* how;
    std::function<void(GtkWidget*)> answer;
    std::optional<std::string> expected;
  } const cases[] = {
      {"OK untouched", pressOk, "old.l"},
      {"OK after typing",
       [](GtkWidget* box) {
         gtk_entry_set_text(GTK_ENTRY(entryOf(box)), "name.s,flags.l");
         pressOk(box);
       },
       "name.s,flags.l"},
      {"OK with the entry emptied",
       [](GtkWidget* box) {
         gtk_entry_set_text(GTK_ENTRY(entryOf(box)), "");
         pressOk(box);
       },
       ""},
      {"Return in the entry",
       [](GtkWidget* box) {
         gtk_entry_set_text(GTK_ENTRY(entryOf(box)), "x.d");
         gui::pressKey(box, GDK_Return);
       },
       "x.d"},
      {"Escape",
       [](GtkWidget* box) {
         // Text is typed first so that an Escape that kept it would show: neither this text nor
         // "old.l" may come back.
         gtk_entry_set_text(GTK_ENTRY(entryOf(box)), "typed then dropped");
         gui::pressKey(box, GDK_Escape);
       },
       std::nullopt},
      {"the window's close", gui::requestClose, std::nullopt},
  };
  // Each pass opens a new box under the same title, so the entry must again start with "old.l",
  // whatever the previous pass typed into its own.
  for (const auto& c : cases) {
    bool shown = false;
    gui::whenShown("Edit parameters", [&](GtkWidget* box) {
      shown = true;
      EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entryOf(box))), "old.l");
      EXPECT_TRUE(gtk_widget_is_focus(entryOf(box)));
      EXPECT_FALSE(gui::findButton(box, "Cancel")) << "the box has OK only";
      c.answer(box);
    });
    auto answer =
        Boxes::input("Edit parameters", "Separate parameters by comma (param1,param2...)", "old.l");
    EXPECT_TRUE(shown) << c.how;
    EXPECT_EQ(answer, c.expected) << c.how;
    EXPECT_FALSE(gui::findToplevel("Edit parameters")) << c.how;
  }
}

}  // namespace
