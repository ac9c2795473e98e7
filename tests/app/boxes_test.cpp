// The message box and the input box, answered the ways a person can.
#include "app/boxes.hpp"
#include "app/event_wait.hpp"
#include "support/gui_helpers.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Found by widget type, so the lookup works on a box of which the test knows only the title.
GtkWidget* entryOf(GtkWidget* box) { return gui::findDescendant(box, GTK_TYPE_ENTRY); }

// Emits the button's clicked signal directly, with no pointer or key event involved, so the result
// does not depend on where the pointer is. The box must hold a button labelled OK.
void pressOk(GtkWidget* box) { gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK"))); }

// The callback is registered before Boxes::message is called, because that call comes back only
// once the box has been answered. Everything about the open box is therefore checked inside the
// callback, and what remains afterwards is checked below the call.
TEST(MessageBox, ShowsItsTextAndReturnsWhenOkIsPressed) {
  bool checked = false;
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
    // Reads the hints from the box's GdkWindow, which exists only once the box is realized. The
    // comparison that follows is for the exact set, so an added resize handle or maximize button
    // would fail it as well.
    ASSERT_TRUE(gdk_window_get_decorations(box->window, &decorations));
    EXPECT_EQ(decorations, GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU | GDK_DECOR_MINIMIZE);
    GtkWidget* ok = gui::findButton(box, "OK");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(gtk_widget_is_focus(ok));
    // Set just before the answer, as the last thing done while the box is certainly still there;
    // it shows that the callback ran this far.
    checked = true;
    pressOk(box);
  });
  Boxes::message("Notice", "first line\nsecond line");
  EXPECT_TRUE(checked);
  EXPECT_FALSE(gui::findToplevel("Notice"));
}

// Nothing here presses OK, so the key press alone has to bring Boxes::message back.
TEST(MessageBox, EscapeEndsItToo) {
  gui::whenShown("Escaped", [](GtkWidget* box) { gui::pressKey(box, GDK_Escape); });
  Boxes::message("Escaped", "text");
  EXPECT_FALSE(gui::findToplevel("Escaped"));
}

// Where `widget` lies on the screen.
GdkRectangle onScreen(GtkWidget* widget) {
  // A widget without a window of its own, such as a button, has its allocation measured from the
  // origin of the window it is drawn in. Adding that origin gives screen coordinates: an
  // allocation at x 250 in a window at x 400 lies at 650.
  GdkRectangle place = widget->allocation;
  int x = 0, y = 0;
  gdk_window_get_origin(widget->window, &x, &y);
  place.x += x;
  place.y += y;
  return place;
}

// Shared edges count as within: a width of 600 at x 0 fits an outer width of 600, while the same
// width at x 1 ends at 601 and does not.
bool within(const GdkRectangle& inner, const GdkRectangle& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// A box built from many names, or from one name wider than the box, is at
// most 600 pixels wide, lies on the screen with its OK button, and shows its
// whole text, wrapped; the program's own short texts keep their lines.
TEST(MessageBox, AWideTextIsWrappedSoThatTheBoxFitsTheScreen) {
  std::string names;
  for (const char* name :
       {"gtk_widget_class_install_style_property_parser", "gtk_text_buffer_register_serialize_format",
        "gtk_tree_view_set_row_separator_func", "gtk_recent_chooser_set_show_not_found",
        "gtk_print_operation_set_export_filename", "gtk_file_chooser_set_do_overwrite_confirmation",
        "gtk_cell_renderer_get_fixed_size", "gtk_widget_set_extension_events",
        "gtk_tool_item_set_expand", "gtk_range_set_lower_stepper_sensitivity"})
    names += (names.empty() ? "" : ", ") + std::string(name);
  const std::string listed = "Filled 3000 of 4000 rows from gtk.h.\n"
                             "12 rows are not declared in gtk.h and were left as they were: " +
                             names + " and 2 more.";
  // The 400 letters hold no blank, so this text fits only if a line may also break inside a word.
  const std::string oneName = "Filled 0 of 1 row from " + std::string(400, 'x') + ".h.";
  struct Case {
    const char* what;
    std::string text;
    bool wrapped;
  } const cases[] = {
      {"many names", listed, true},
      {"one long name", oneName, true},
      // Its second line alone is wider than 600 pixels.
      {"a two-line report", "Filled 80 of 88 rows from zlib.h.\n1 declared function cannot be "
                            "bound by a prototype and was left as it was: gzprintf.", true},
      {"the about text's longest line", "Tolvane - PureBasic include files from shared objects\n"
                                        "Lists the functions a library defines and binds the "
                                        "ticked ones at run time.", false},
      {"a short report", "Filled 80 of 88 rows from zlib.h.\n"
                         "1 row that was already edited or filled in was kept as it is.", false},
      {"the export's notice", "The header was successfully written to disk.", false},
      {"an import's error", "SO-File not found.", false},
  };
  GdkScreen* screen = gdk_screen_get_default();
  const GdkRectangle screenArea = {0, 0, gdk_screen_get_width(screen),
                                   gdk_screen_get_height(screen)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool checked = false;
    gui::whenShown("Wide", [&](GtkWidget* box) {
      // The frame extents read below include the window manager's decorations only after it has
      // framed the window.
      ASSERT_TRUE(gui::waitUntil([&] { return gui::isFramed(box); }));
      GtkWidget* label = gui::findDescendant(box, GTK_TYPE_LABEL);
      EXPECT_EQ(gtk_label_get_text(GTK_LABEL(label)), c.text);
      PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
      // The lines the text has by itself: one line feed makes 2. A layout with more than that has
      // been wrapped, and the next check expects this exactly in the cases marked so.
      int lines = 1 + static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
      EXPECT_EQ(pango_layout_get_line_count(layout) > lines, c.wrapped);
      EXPECT_EQ(gtk_label_get_line_wrap(GTK_LABEL(label)), c.wrapped);

      EXPECT_LE(box->allocation.width, 600);
      GdkRectangle frame;
      gdk_window_get_frame_extents(box->window, &frame);
      EXPECT_TRUE(within(frame, screenArea))
          << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
      GtkWidget* ok = gui::findButton(box, "OK");
      // Checked apart from the frame, whose position says nothing about where the button lies
      // inside it.
      EXPECT_TRUE(within(onScreen(ok), screenArea));
      // The whole text within the label, its padding kept.
      int width = 0, height = 0, xpad = 0, ypad = 0;
      pango_layout_get_pixel_size(layout, &width, &height);
      gtk_misc_get_padding(GTK_MISC(label), &xpad, &ypad);
      // The padding applies on both sides: with an xpad of 10, a layout 500 pixels wide needs a
      // label of at least 520.
      EXPECT_LE(width + 2 * xpad, label->allocation.width);
      EXPECT_LE(height + 2 * ypad, label->allocation.height);
      checked = true;
      pressOk(box);
    });
    Boxes::message("Wide", c.text);
    EXPECT_TRUE(checked);
  }
}

// Every way an input box can end, and the answer it gives.
TEST(InputBox, OkAndReturnAnswerEscapeAndCloseCancel) {
  struct Case {
    const char* how;
    std::function<void(GtkWidget*)> answer;
    // An empty string is an answer, while nullopt means the box was cancelled; the two must stay
    // distinct.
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
         // Text is typed first, so that the result shows Escape discarding an edit and not merely
         // an untouched box.
         gtk_entry_set_text(GTK_ENTRY(entryOf(box)), "typed then dropped");
         gui::pressKey(box, GDK_Escape);
       },
       std::nullopt},
      {"the window's close", gui::requestClose, std::nullopt},
  };
  for (const auto& c : cases) {
    bool shown = false;
    gui::whenShown("Edit parameters", [&](GtkWidget* box) {
      shown = true;
      EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entryOf(box))), "old.l");
      EXPECT_TRUE(gtk_widget_is_focus(entryOf(box)));
      EXPECT_FALSE(gui::findButton(box, "Cancel")) << "the box has OK only";
      // Comes last, since the box may be gone once it is answered.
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
