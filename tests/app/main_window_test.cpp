// The main window in-process: layout, enable rule, Ctrl+F, the Parameter(s),
// Infos, browse and ".h" buttons; and the real binary closed through its
// window.
#include "app/event_wait.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "support/chooser.hpp"
#include "support/gui_helpers.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <sys/wait.h>

namespace {

using MainWindow::Control;

// Gives the effective state: GTK counts a widget as sensitive only if it and the containers it
// sits in all are, so this tells whether a person could press it now.
bool sensitive(Control which) { return gtk_widget_is_sensitive(MainWindow::control(which)); }

// Each test gets a window of its own, built in SetUp and destroyed in TearDown. gui::waitUntil
// lets the toolkit work but runs no pass of the main window's loop, as the enable rule test shows
// by finding every button still enabled after SetUp. Whatever depends on that loop is waited for
// with gui::runPassesUntil.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test's body but not TearDown, so MainWindow::destroy() is
    // also called after a create() that returned false.
    ASSERT_TRUE(MainWindow::create());
    // The window must be the active one and not merely shown: gtk_widget_has_focus(), on which the
    // keyboard tests wait, is true only in a window that has the input focus.
    ASSERT_TRUE(gui::waitUntil([] {
      return gui::findToplevel("Tolvane") && gtk_window_is_active(GTK_WINDOW(MainWindow::window()));
    }));
    // The controls are laid out once the toolkit has run its resize pass.
    ASSERT_TRUE(gui::waitUntil([] {
      // GTK gives a widget a placeholder allocation one pixel wide until its first layout, so a
      // width above 1 shows that the real one has arrived.
      GtkAllocation a;
      gtk_widget_get_allocation(MainWindow::control(Control::ReturnType), &a);
      return a.width > 1;
    }));
  }
  void TearDown() override { MainWindow::destroy(); }

  FunctionList& list() { return MainWindow::functionList(); }

  void select(int row) { gui::selectRow(list(), row); }
  // Leaves the rows as they are, so that a test can tell the rules about rows from those about the
  // selection.
  void unselect() { gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(list().view())); }

  // Presses a button as a person can: only while it is enabled.
  void press(Control which) {
    // gtk_button_clicked() emits the signal even on a disabled button, hence the check first. A
    // failed assertion returns from this helper only: the button is not clicked, and the calling
    // test goes on to its next statement.
    ASSERT_TRUE(sensitive(which));
    gtk_button_clicked(GTK_BUTTON(MainWindow::control(which)));
  }
};

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
  struct Expected {
    Control control;
    int x, y, width, height;
  } const table[] = {
      {Control::PathLabel, 5, 5, 450, 20},   {Control::PathField, 5, 25, 450, 25},
      {Control::Browse, 455, 25, 40, 25},    {Control::ListLabel, 5, 55, 450, 20},
      {Control::List, 5, 75, 490, 250},      {Control::Export, 5, 330, 80, 25},
      {Control::Infos, 90, 330, 80, 25},     {Control::Parameters, 210, 330, 140, 25},
      {Control::ReturnType, 355, 330, 140, 25}, {Control::CHeader, 175, 330, 30, 25},
  };
  for (const auto& e : table) {
    GtkAllocation a;
    gtk_widget_get_allocation(MainWindow::control(e.control), &a);
    EXPECT_EQ(a.x, e.x) << int(e.control);
    EXPECT_EQ(a.y, e.y) << int(e.control);
    EXPECT_EQ(a.width, e.width) << int(e.control);
    EXPECT_EQ(a.height, e.height) << int(e.control);
  }

  GtkWidget* window = MainWindow::window();
  GtkAllocation client;
  gtk_widget_get_allocation(window, &client);
  EXPECT_EQ(client.width, 500);
  EXPECT_EQ(client.height, 360);
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(window)));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Tolvane");
  GdkWMDecoration decorations;
  ASSERT_TRUE(gdk_window_get_decorations(window->window, &decorations));
  EXPECT_EQ(decorations, GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU | GDK_DECOR_MINIMIZE);

  // Centred on the screen, frame included.
  GdkRectangle frame;
  gdk_window_get_frame_extents(window->window, &frame);
  int screenWidth = gdk_screen_get_width(gdk_screen_get_default());
  int screenHeight = gdk_screen_get_height(gdk_screen_get_default());
  EXPECT_NEAR(frame.x + frame.width / 2, screenWidth / 2, 2);
  EXPECT_NEAR(frame.y + frame.height / 2, screenHeight / 2, 12);

  // Labels and buttons draw in bold Sans 10.
  for (Control button : {Control::Export, Control::CHeader}) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(MainWindow::control(button)));
    PangoFontDescription* font = gtk_widget_get_style(label)->font_desc;
    EXPECT_STREQ(pango_font_description_get_family(font), "Sans") << int(button);
    EXPECT_EQ(pango_font_description_get_size(font), 10 * PANGO_SCALE) << int(button);
    EXPECT_EQ(pango_font_description_get_weight(font), PANGO_WEIGHT_BOLD) << int(button);
  }
}

// The tenth control comes after the nine, so that the nine keep their
// places in the window's focus chain and among its children.
TEST_F(MainWindowTest, HeaderButtonComesLastWithItsTextAndTooltip) {
  GtkWidget* header = MainWindow::control(Control::CHeader);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(header)), ".h");
  gchar* tooltip = gtk_widget_get_tooltip_text(header);
  EXPECT_STREQ(tooltip, "Fill in parameters and return types from a C header");
  g_free(tooltip);

  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(header)));
  ASSERT_EQ(g_list_length(children), 10u);
  EXPECT_EQ(g_list_last(children)->data, header);
  EXPECT_EQ(g_list_nth_data(children, 8), MainWindow::control(Control::ReturnType));
  g_list_free(children);
}

TEST_F(MainWindowTest, EnableRuleFollowsRowsAndSelection) {
  // Before the first pass nothing has been disabled yet.
  for (Control c : {Control::Browse, Control::Export, Control::Infos, Control::Parameters,
                    Control::ReturnType, Control::CHeader})
    EXPECT_TRUE(sensitive(c));

  ASSERT_TRUE(gui::runPassesUntil([] { return !sensitive(Control::Export); }));
  EXPECT_FALSE(sensitive(Control::Parameters));
  EXPECT_FALSE(sensitive(Control::ReturnType));
  EXPECT_FALSE(sensitive(Control::CHeader));

  list().appendRows({"a\n\nLong", "b\n\nLong"});
  ASSERT_TRUE(gui::runPassesUntil([] { return sensitive(Control::Export); }));
  EXPECT_TRUE(sensitive(Control::CHeader));
  EXPECT_FALSE(sensitive(Control::Parameters));

  select(1);
  ASSERT_TRUE(gui::runPassesUntil([] { return sensitive(Control::Parameters); }));
  EXPECT_TRUE(sensitive(Control::ReturnType));

  unselect();
  ASSERT_TRUE(gui::runPassesUntil([] { return !sensitive(Control::Parameters); }));
  EXPECT_FALSE(sensitive(Control::ReturnType));
  EXPECT_TRUE(sensitive(Control::CHeader)) << "the selection does not matter to it";

  list().clear();
  ASSERT_TRUE(gui::runPassesUntil([] { return !sensitive(Control::Export); }));
  EXPECT_FALSE(sensitive(Control::CHeader));
  EXPECT_TRUE(sensitive(Control::Browse));
  EXPECT_TRUE(sensitive(Control::Infos));
}

// The keyboard starts in the list; Tab goes on to Export, the next control.
TEST_F(MainWindowTest, TheListHasTheFocusWhenTheWindowOpens) {
  GtkWidget* view = GTK_WIDGET(list().view());
  EXPECT_TRUE(gui::runPassesUntil([&] { return gtk_widget_has_focus(view); }));
  list().appendRows({"a\n\nLong"});
  ASSERT_TRUE(gui::runPassesUntil([] { return sensitive(Control::Export); }));
  gui::typeKey(GDK_Tab);
  EXPECT_TRUE(gui::runPassesUntil(
      [] { return gtk_widget_has_focus(MainWindow::control(Control::Export)); }));
}

// Parameter(s) is a row's own: enabled for exactly one selected row;
// Return-Type for one or more. Rows selected by real clicks with Shift and
// Control held.
TEST_F(MainWindowTest, EnableRuleFollowsHowManyRowsAreSelected) {
  list().appendRows({"a\n\nLong", "b\n\nLong", "c\n\nLong", "d\n\nLong"});
  GdkWindow* bin = gtk_tree_view_get_bin_window(list().view());
  auto clickName = [&](int row, GdkModifierType modifiers) {
    gui::CheckBoxSpot spot = gui::checkBoxSpot(list(), row);
    gui::click(bin, spot.right + 30, spot.middleY, 1, modifiers);
  };
  struct Step {
    const char* what;
    int row;
    GdkModifierType modifiers;
    int selected;
    bool parameters, returnType;
  } const steps[] = {
      {"one row", 1, GdkModifierType(0), 1, true, true},
      {"a range", 3, GDK_SHIFT_MASK, 3, false, true},
      {"one taken off", 2, GDK_CONTROL_MASK, 2, false, true},
      {"another taken off", 3, GDK_CONTROL_MASK, 1, true, true},
      {"the last taken off", 1, GDK_CONTROL_MASK, 0, false, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    clickName(step.row, step.modifiers);
    EXPECT_TRUE(gui::runPassesUntil([&] {
      return list().selectedCount() == step.selected &&
             sensitive(Control::Parameters) == step.parameters &&
             sensitive(Control::ReturnType) == step.returnType;
    })) << list().selectedCount() << " selected";
  }
}

// With the focus in the list after Ctrl+F and Escape, the row that Space
// would tick is selected, and the buttons for it are enabled.
TEST_F(MainWindowTest, AfterTheSearchTheRowButtonsAreEnabledForTheCursorRow) {
  list().appendRows({"alpha\n\nLong", "beta\n\nLong"});
  GtkWidget* view = GTK_WIDGET(list().view());
  ASSERT_TRUE(gui::runPassesUntil([&] { return gtk_widget_has_focus(view); }));
  unselect();
  ASSERT_TRUE(gui::runPassesUntil([] { return !sensitive(Control::ReturnType); }));
  gui::typeKey(GDK_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(gui::runPassesUntil([&] { return list().searching(); }));
  gui::typeText("zz");
  gui::typeKey(GDK_Escape);
  EXPECT_TRUE(gui::runPassesUntil([&] {
    return !list().searching() && list().selectedCount() == 1 &&
           sensitive(Control::Parameters) && sensitive(Control::ReturnType);
  }));
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(list().view(), &cursor, nullptr);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(gtk_tree_path_get_indices(cursor)[0], list().selectedIndex());
  gtk_tree_path_free(cursor);
}

// A row found by the list's search is selected like any other: the loop
// hears of it and enables the two buttons that work on the selected row.
TEST_F(MainWindowTest, RowFoundByTypingEnablesTheRowButtons) {
  // "ETA" is found in "beta" but not in "alpha", so the expected row 1 shows that the search
  // ignores case and matches inside a name.
  list().appendRows({"alpha\n\nLong", "beta\n\nLong"});
  GtkWidget* view = GTK_WIDGET(list().view());
  gtk_widget_grab_focus(view);
  ASSERT_TRUE(gui::runPassesUntil([&] { return gtk_widget_has_focus(view); }));
  unselect();  // taking the focus put the cursor on the first row
  // Without this wait the buttons could still be enabled from the row that the focus selected, and
  // the last check would not show that the search enabled them.
  ASSERT_TRUE(gui::runPassesUntil([] { return !sensitive(Control::Parameters); }));
  gui::typeText("ETA");
  EXPECT_TRUE(gui::runPassesUntil([&] {
    return list().selectedIndex() == 1 && sensitive(Control::Parameters) &&
           sensitive(Control::ReturnType);
  }));
}

// Ctrl+F finds from anywhere in the window: the list takes the focus and
// its search opens, and what is typed then finds a row.
TEST_F(MainWindowTest, CtrlFFromAnyControlOpensTheListsSearch) {
  list().appendRows({"alpha\n\nLong", "beta\n\nLong", "gamma\n\nLong"});
  GtkWidget* window = MainWindow::window();
  GtkWidget* view = GTK_WIDGET(list().view());
  // The path field is an entry too, so the search's entry is looked for outside the main window.
  // Null means that no search is open.
  auto searchEntry = [&] { return gui::shownEntryBesides(window); };
  const std::pair<const char*, Control> from[] = {
      {"the path field", Control::PathField},
      {"a button", Control::Infos},
      {"the list itself", Control::List},
  };
  for (const auto& [what, control] : from) {
    SCOPED_TRACE(what);
    GtkWidget* focused = control == Control::List ? view : MainWindow::control(control);
    // The round before leaves row 2 selected, which would satisfy this round's last wait before
    // anything had been found.
    unselect();
    gtk_widget_grab_focus(focused);
    ASSERT_TRUE(gui::runPassesUntil([&] { return gtk_widget_has_focus(focused); }));
    gui::typeKey(GDK_f, GDK_CONTROL_MASK);
    // Asks the window which of its widgets has the focus, because gtk_widget_has_focus() would
    // also require the window itself to hold the input focus while the search is open.
    ASSERT_TRUE(gui::runPassesUntil([&] {
      GtkWidget* entry = searchEntry();
      return entry && gtk_widget_get_visible(entry) &&
             gtk_window_get_focus(GTK_WINDOW(window)) == view;
    })) << "no search opened over the list";
    // Only "gamma" contains "mm", so the row found must be row 2.
    gui::typeText("mm");
    EXPECT_TRUE(gui::runPassesUntil([&] {
      return list().selectedIndex() == 2 && sensitive(Control::Parameters);
    }));
    gui::typeKey(GDK_Escape);
    // The next round must not take this search's entry for one that its own Ctrl+F opened.
    ASSERT_TRUE(gui::runPassesUntil([&] { return !searchEntry(); }));
  }
}

TEST_F(MainWindowTest, CloseRequestEndsTheLoopAndLaterClicksAreNotQueuedBehindIt) {
  gui::requestClose(MainWindow::window());
  // Waiting runs no pass, so the close request stays in the queue while the button is clicked
  // below.
  ASSERT_TRUE(gui::waitUntil([] { return !EventWait::pending().empty(); }));
  gtk_button_clicked(GTK_BUTTON(MainWindow::control(Control::Infos)));  // not posted
  // The click's handler has run by the time gtk_button_clicked() returns, so a click that was
  // accepted would be in the queue by now. One pass takes the close request and returns false to
  // end the loop; an empty queue after it shows that nothing was posted behind it.
  EXPECT_FALSE(MainWindow::runPass()) << "the close request is handled first";
  EXPECT_TRUE(EventWait::pending().empty()) << "the click was not queued behind the close";
  EXPECT_TRUE(gui::findToplevel("Tolvane")) << "closing is left to the shutdown";
}

// The Parameter(s) button through the input box: OK writes, a cancel keeps
// what was there, and a selection lost meanwhile means nothing is written.
TEST_F(MainWindowTest, ParametersCommandWritesTheAnswerIntoTheSelectedRow) {
  list().appendRows({"demo_open\n\nLong", "demo_close\n\nLong"});
  list().setCellText(0, 1, "old.l");
  select(0);
  ASSERT_TRUE(gui::runPassesUntil([] { return sensitive(Control::Parameters); }));

  // The answer must be arranged before the command runs: the command returns only once the box has
  // been answered, so nothing after the call could answer it.
  auto answerWith = [](std::function<void(GtkWidget*)> how) {
    gui::whenShown("Edit parameters", std::move(how));
  };
  // The returned function keeps the pointer and not a copy of the text, so the text must live
  // until the box is shown. The string literals passed here do.
  auto typeAndOk = [](const char* text) {
    return [text](GtkWidget* box) {
      gtk_entry_set_text(GTK_ENTRY(gui::findDescendant(box, GTK_TYPE_ENTRY)), text);
      gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK")));
    };
  };

  answerWith([](GtkWidget* box) {
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(gui::findDescendant(box, GTK_TYPE_ENTRY))),
                 "old.l");
    gtk_entry_set_text(GTK_ENTRY(gui::findDescendant(box, GTK_TYPE_ENTRY)), "name.s,flags.l");
    gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK")));
  });
  // This first round goes through the button and the loop, so the result is waited for. The later
  // ones call the command directly and can check the cells as soon as it returns.
  press(Control::Parameters);
  ASSERT_TRUE(gui::runPassesUntil([&] { return list().cellText(0, 1) == "name.s,flags.l"; }));

  answerWith(gui::requestClose);  // a cancel keeps the text
  MainWindow::parametersCommand();
  EXPECT_EQ(list().cellText(0, 1), "name.s,flags.l");

  answerWith([](GtkWidget* box) { gui::pressKey(box, GDK_Escape); });
  MainWindow::parametersCommand();
  EXPECT_EQ(list().cellText(0, 1), "name.s,flags.l");

  answerWith(typeAndOk(""));  // OK with an empty entry empties the cell
  MainWindow::parametersCommand();
  EXPECT_EQ(list().cellText(0, 1), "");

  // The answer goes to the row selected when the box returns.
  answerWith([&](GtkWidget* box) {
    // Row 0 was selected when the box opened and was emptied by the step before, so an answer
    // written to the row chosen at opening would show up there.
    select(1);
    typeAndOk("x.i")(box);
  });
  MainWindow::parametersCommand();
  EXPECT_EQ(list().cellText(0, 1), "");
  EXPECT_EQ(list().cellText(1, 1), "x.i");

  answerWith([&](GtkWidget* box) {
    unselect();
    typeAndOk("lost.l")(box);
  });
  MainWindow::parametersCommand();
  EXPECT_EQ(list().cellText(0, 1), "");
  EXPECT_EQ(list().cellText(1, 1), "x.i");
  // The name column is checked as well, so that an answer without a selected row does not land in
  // another cell.
  EXPECT_EQ(list().cellText(1, 0), "demo_close");
}

// A Parameter(s) text the compiler would refuse is not written: an "Error"
// names its first problem and the cell keeps what it held.
TEST_F(MainWindowTest, ParametersThatWouldNotCompileAreRefused) {
  list().appendRows({"demo_open\n\nLong"});
  list().setCellText(0, 1, "old.l");
  select(0);
  gui::BoxAnswerer errors("Error");
  gui::whenShown("Edit parameters", [](GtkWidget* box) {
    gtk_entry_set_text(GTK_ENTRY(gui::findDescendant(box, GTK_TYPE_ENTRY)), "data.l,x y,*p.s");
    gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK")));
  });
  MainWindow::parametersCommand();
  EXPECT_EQ(errors.take(),
            std::vector<std::string>{"\"data\" is a PureBasic keyword and cannot name a "
                                     "parameter.\nThe Parameter(s) were left as they were."});
  EXPECT_EQ(list().cellText(0, 1), "old.l");
}

TEST_F(MainWindowTest, InfosShowsTheFiveLineAboutText) {
  std::string shown;
  gui::whenShown("Infos about this software", [&](GtkWidget* box) {
    shown = gtk_label_get_text(GTK_LABEL(gui::findDescendant(box, GTK_TYPE_LABEL)));
    gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK")));
  });
  press(Control::Infos);
  // The text is filled in by the callback while the box is up, so its being non-empty shows that
  // the box appeared and was read.
  ASSERT_TRUE(gui::runPassesUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, MainWindow::kAboutText);
  // Three of the five newlines belong to the ending checked below, which leaves two for the text
  // before it.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5);
  EXPECT_TRUE(shown.ends_with("\n\nProgram-Version: 1.00\n"));
}

// The open dialog starts in the working directory with the "SO-File"
// filter; a cancel changes nothing, a choice lands in the path field.
TEST_F(MainWindowTest, BrowseOpensInTheWorkingDirectoryWithItsFilters) {
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("tolvane-browse-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "libdemo.so").put('\n');
  std::ofstream(folder / "libm.so.6").put('\n');
  // The working directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  auto before = fs::current_path();
  fs::current_path(folder);

  list().appendRow("kept\n\nLong");
  MainWindow::setPathField("/earlier/libkept.so");

  bool checked = false;
  gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gui::expectOpenDialog(dialog);
    // The chooser loads its folder while the main loop runs, so it may not report it at once. The
    // wait's result is not used: the check after it reports the folder actually found.
    gui::waitUntil([&] { return gui::currentFolder(chooser) == folder; });
    EXPECT_EQ(gui::currentFolder(chooser), folder);

    std::vector<GtkFileFilter*> filters = gui::filtersOf(chooser);
    ASSERT_EQ(filters.size(), 2u);
    GtkFileFilter* soFile = filters[0];
    GtkFileFilter* anyFile = filters[1];
    EXPECT_STREQ(gtk_file_filter_get_name(soFile), "SO-File");
    EXPECT_STREQ(gtk_file_filter_get_name(anyFile), "Any file");
    EXPECT_EQ(gtk_file_chooser_get_filter(chooser), soFile);
    EXPECT_TRUE(gui::filterShows(soFile, "libdemo.so"));
    // The "SO-File" filter takes names that end in ".so", so a versioned library such as libm.so.6
    // shows only under "Any file".
    EXPECT_FALSE(gui::filterShows(soFile, "libm.so.6"));
    EXPECT_TRUE(gui::filterShows(anyFile, "libm.so.6"));
    // Set after the checks, so the test also fails if the dialog never appeared or its callback
    // stopped early.
    checked = true;
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  });
  MainWindow::browseCommand();
  EXPECT_TRUE(checked);
  EXPECT_EQ(MainWindow::pathFieldText(), "/earlier/libkept.so");
  EXPECT_EQ(list().count(), 1);

  std::string chosen = (folder / "libdemo.so").string();
  gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_filename(chooser, chosen.c_str());
    // The chooser takes up the file name while the main loop runs, and reports null or another
    // name until then. Accepting the dialog earlier could return something other than the chosen
    // file. Each name it returns is a copy to be freed.
    gui::waitUntil([&] {
      gchar* name = gtk_file_chooser_get_filename(chooser);
      bool set = name && chosen == name;
      g_free(name);
      return set;
    });
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
  MainWindow::browseCommand();
  EXPECT_EQ(MainWindow::pathFieldText(), chosen);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(MainWindow::control(Control::PathField))),
               chosen.c_str());

  // Leaves the folder before deleting it, so that the process is not left in a directory that no
  // longer exists.
  fs::current_path(before);
  fs::remove_all(folder);
}

// --- The real binary ----------------------------------------------------------

std::string commandOutput(const std::string& command) {
  gchar* out = nullptr;
  g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr);
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

TEST(TolvaneBinary, ClosingItsWindowEndsItWithStatusZero) {
  gchar* argv[] = {const_cast<gchar*>(TOLVANE_BINARY), nullptr};
  GPid pid = 0;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would collect the ended process itself, and waitpid()
  // below could not get its exit status.
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                            &pid, nullptr));
  std::string window;
  std::string search = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name ^Tolvane$";
  ASSERT_TRUE(gui::waitUntil([&] {
    window = commandOutput(search);
    return !window.empty();
  }));
  // The search prints one window id per line. Keeping the first also drops the newline, as the id
  // goes into the next command line.
  window = window.substr(0, window.find('\n'));
  // Alt+F4 as a person presses it. On a loaded machine a key pressed while
  // the window manager is still giving the window the focus can be lost,
  // so the close is asked again until the process has ended.
  int status = -1;
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    commandOutput("xdotool windowactivate --sync " + window);
    commandOutput("xdotool key --clearmodifiers alt+F4");
    // With WNOHANG, waitpid() returns 0 while the process runs and its id once it has ended, which
    // also fills in `status`. `ended` then stops the loop, so a process already collected is not
    // waited for again.
    ended = gui::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 3000);
  }
  ASSERT_TRUE(ended);
  // The exit status has a meaning only for a process that exited by itself; one ended by a signal
  // fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  g_spawn_close_pid(pid);
}

}  // namespace
