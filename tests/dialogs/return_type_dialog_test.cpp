// The return-type dialog over the real main window, under a window manager:
// its answers, the Return-Type command around it, the main window's events
// dropped while it is open, and its placement and make-up. A window that
// cannot be created is return_type_dialog_death_test's.
#include "app/control_font.hpp"
#include "app/event_wait.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "dialogs/return_type_dialog.hpp"
#include "support/gui_helpers.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using Control = MainWindow::Control;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kItems = {"Long", "Float", "String", "Char",   "Word",
                                         "Byte", "Quad",  "Integer", "Double"};

// From the last item, Double, up to Quad.
const std::vector<guint> kToQuad = {GDK_End, GDK_Up, GDK_Up};

// --- Driving windows as a user does ----------------------------------------------

// Mapped by the window manager and framed by it.
bool shownByWindowManager(GtkWidget* window) {
  GdkWindow* shown = gtk_widget_get_window(window);
  if (!shown || (gdk_window_get_state(shown) & GDK_WINDOW_STATE_WITHDRAWN)) return false;
  int x = 0, y = 0, frameX = 0, frameY = 0;
  gdk_window_get_origin(shown, &x, &y);
  gui::frameOrigin(window, &frameX, &frameY);
  return frameX != x || frameY != y;
}

// A real click on `row`'s check box, or on its name.
void clickInList(int row, bool checkBox) {
  FunctionList& list = MainWindow::functionList();
  gui::CheckBoxSpot spot = gui::checkBoxSpot(list, row);
  int x = checkBox ? (spot.left + spot.right) / 2 : spot.right + 30;
  gui::click(gtk_tree_view_get_bin_window(list.view()), x, spot.middleY);
}

void selectRow(int row) { gui::selectRow(MainWindow::functionList(), row); }

GtkWidget* button(Control which) { return MainWindow::control(which); }

bool laidOut(GtkWidget* widget) {
  int width = 0, height = 0;
  gtk_widget_get_size_request(widget, &width, &height);
  return widget->allocation.width == width && widget->allocation.height == height;
}

// The window's frame where centring on the screen puts it.
bool centredOnScreen(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  int x = 0, y = 0;
  gui::frameOrigin(window, &x, &y);
  return x == (gdk_screen_get_width(screen) - gdk_window_get_width(window->window)) / 2 &&
         y == (gdk_screen_get_height(screen) - gdk_window_get_height(window->window)) / 2;
}

// One step of a script that drives a window whose own loop is running.
struct Step {
  std::string what;
  std::function<bool()> ready;
  std::function<void()> act;
};

// Runs `steps` in order from the main loop, whichever loop iterates it:
// each waits until it is ready, then acts, one step per tick so that what
// a step set in motion is handled before the next looks. A step not ready
// within 10 s is reported and acted on anyway; a dialog still open 10 s
// after the last step is reported and cancelled, so that a failing test
// ends instead of hanging. The script stops when `dialog` is destroyed.
void runSteps(GtkWidget* dialog, std::vector<Step> steps) {
  struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    Clock::time_point deadline;
    GtkWidget* dialog = nullptr;
    gulong watch = 0;
  };
  auto* script = new Script{std::move(steps), 0, Clock::now() + std::chrono::seconds(10), dialog, 0};
  auto onDestroyed = [](GtkWidget*, gpointer data) { static_cast<Script*>(data)->dialog = nullptr; };
  script->watch = g_signal_connect(dialog, "destroy", G_CALLBACK(+onDestroyed), script);
  auto tick = [](gpointer data) -> gboolean {
    auto* s = static_cast<Script*>(data);
    if (!s->dialog) {
      delete s;
      return FALSE;
    }
    bool late = Clock::now() >= s->deadline;
    if (s->next == s->steps.size()) {
      if (late) {
        ADD_FAILURE() << "the dialog did not end after the last step";
        gtk_button_clicked(GTK_BUTTON(gui::findButton(s->dialog, "Cancel")));
        s->deadline = Clock::now() + std::chrono::seconds(10);
      }
      return TRUE;
    }
    Step& step = s->steps[s->next];
    bool ready = step.ready();
    if (!ready && !late) return TRUE;
    if (!ready) ADD_FAILURE() << "never came about: " << step.what;
    ++s->next;
    s->deadline = Clock::now() + std::chrono::seconds(10);
    step.act();
    return TRUE;
  };
  g_timeout_add(10, tick, script);
}

// --- The dialog's parts -------------------------------------------------------------

struct DialogParts {
  GtkWidget* window = nullptr;
  GtkComboBox* combo = nullptr;
  GtkWidget* ok = nullptr;
  GtkWidget* cancel = nullptr;
};

DialogParts partsOf(GtkWidget* dialog) {
  return {dialog, GTK_COMBO_BOX(gui::findDescendant(dialog, GTK_TYPE_COMBO_BOX)),
          gui::findButton(dialog, "Ok"), gui::findButton(dialog, "Cancel")};
}

std::vector<std::string> itemsOf(GtkComboBox* combo) {
  std::vector<std::string> items;
  GtkTreeModel* model = gtk_combo_box_get_model(combo);
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    items.push_back(text ? text : "");
    g_free(text);
  }
  return items;
}

std::string activeText(GtkComboBox* combo) {
  int active = gtk_combo_box_get_active(combo);
  std::vector<std::string> items = itemsOf(combo);
  return active >= 0 && active < int(items.size()) ? items[active] : "";
}

bool dialogReady(const DialogParts& parts) {
  return shownByWindowManager(parts.window) && laidOut(parts.ok) && laidOut(parts.cancel);
}

enum class Ending { Ok, Cancel, Close };

void endDialog(const DialogParts& parts, Ending ending) {
  switch (ending) {
    case Ending::Ok: gui::clickButton(parts.ok); break;
    case Ending::Cancel: gui::clickButton(parts.cancel); break;
    case Ending::Close: gui::requestClose(parts.window); break;
  }
}

// How a test answers the next dialog: the keys pressed on the drop-down, in
// order (none for an untouched choice), the choice that shows afterwards, something done in the main
// window meanwhile, and the way it ends.
struct Answer {
  std::vector<guint> keys;
  std::string chosen = "Long";
  Ending ending = Ending::Ok;
  std::function<void()> meanwhile;
  std::function<bool()> meanwhileDone;
};

// What the test saw of the dialog.
struct Seen {
  std::vector<std::string> items;
  std::string active;
  bool destroyed = false;
};

void setFlag(GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }

void answerNextDialog(Answer answer, Seen* seen) {
  gui::whenShown("Change type", [answer, seen](GtkWidget* dialog) {
    g_signal_connect(dialog, "destroy", G_CALLBACK(setFlag), &seen->destroyed);
    DialogParts parts = partsOf(dialog);
    ASSERT_TRUE(parts.combo && parts.ok && parts.cancel);
    std::vector<Step> steps;
    steps.push_back({"the dialog shown", [=] { return dialogReady(parts); },
                     [=] {
                       seen->items = itemsOf(parts.combo);
                       seen->active = activeText(parts.combo);
                       if (answer.keys.empty()) return;
                       // The user moves the choice with the focus on the drop-down.
                       gtk_widget_grab_focus(GTK_WIDGET(parts.combo));
                       for (guint key : answer.keys) gui::pressKey(dialog, key);
                     }});
    steps.push_back({"the choice " + answer.chosen,
                     [=] { return activeText(parts.combo) == answer.chosen; },
                     [=] {
                       if (answer.meanwhile) answer.meanwhile();
                     }});
    steps.push_back({"the change in the main window",
                     [=] { return !answer.meanwhileDone || answer.meanwhileDone(); },
                     [=] { endDialog(parts, answer.ending); }});
    runSteps(dialog, std::move(steps));
  });
}

// --- Fixture: the real main window with three rows, row 0 selected -------------------

class ReturnTypeDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MainWindow::create());
    MainWindow::functionList().appendRows({"alpha\n\nLong", "beta\n\nLong", "gamma\n\nLong"});
    ASSERT_TRUE(gui::waitUntil([] { return shownByWindowManager(MainWindow::window()); }));
    selectRow(0);
    // Settled: the controls laid out, the window where its centring put it,
    // and every event handled.
    ASSERT_TRUE(gui::runPassesUntil([] {
      return laidOut(button(Control::ReturnType)) && centredOnScreen(MainWindow::window()) &&
             EventWait::pending().empty() && !gtk_events_pending();
    }));
  }

  void TearDown() override {
    MainWindow::destroy();
  }

  static std::array<std::string, 3> returnTypes() {
    FunctionList& list = MainWindow::functionList();
    return {list.cellText(0, 2), list.cellText(1, 2), list.cellText(2, 2)};
  }

  // Presses the main window's Return-Type button and runs the main loop
  // until the dialog has come and gone and every event is handled.
  static void pressReturnType(const Seen& seen) {
    gui::clickButton(button(Control::ReturnType));
    ASSERT_TRUE(gui::runPassesUntil([&] { return seen.destroyed && EventWait::pending().empty(); }))
        << "the dialog did not end, or the main loop ended";
  }
};

TEST_F(ReturnTypeDialogTest, AnswersByHowItEnds) {
  struct Case {
    const char* name;
    std::vector<guint> keys;
    const char* chosen;
    Ending ending;
    const char* expected;
  } const cases[] = {
      {"Quad, then Ok", kToQuad, "Quad", Ending::Ok, "Quad"},
      {"Integer, then Ok", {GDK_End, GDK_Up}, "Integer", Ending::Ok, "Integer"},
      {"Double, the last item, then Ok", {GDK_End}, "Double", Ending::Ok, "Double"},
      {"Float, then Cancel", {GDK_Down}, "Float", Ending::Cancel, ""},
      {"Float, then the window's close", {GDK_Down}, "Float", Ending::Close, ""},
      {"Ok untouched", {}, "Long", Ending::Ok, "Long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    answerNextDialog({c.keys, c.chosen, c.ending, nullptr, nullptr}, &seen);
    EXPECT_EQ(ReturnTypeDialog::run(MainWindow::window()), c.expected);
    EXPECT_TRUE(seen.destroyed);
    EXPECT_EQ(seen.items, kItems);
    EXPECT_EQ(seen.active, "Long");
    EXPECT_EQ(gui::findToplevel("Change type"), nullptr);
  }
}

// Real keys, typed into the dialog as the window manager shows it: Return
// chooses as Ok does and Escape ends as Cancel does, from the drop-down that
// has the focus; in the open pop-up Return picks the item and the dialog
// stays; a focused Cancel takes Return itself.
TEST_F(ReturnTypeDialogTest, ReturnChoosesAndEscapeCancels) {
  auto popupShown = [](const DialogParts& parts) {
    gboolean shown = FALSE;
    g_object_get(parts.combo, "popup-shown", &shown, nullptr);
    return bool(shown);
  };
  // The pop-up has taken the keyboard, with its item `item` highlighted:
  // keys typed now are the pop-up's.
  auto popupAt = [](int item) {
    return [item](const DialogParts& parts) {
      GtkWidget* grab = gtk_grab_get_current();
      if (!grab || !GTK_IS_MENU(grab) ||
          gtk_menu_get_attach_widget(GTK_MENU(grab)) != GTK_WIDGET(parts.combo))
        return false;
      GList* items = gtk_container_get_children(GTK_CONTAINER(grab));
      int highlighted = g_list_index(items, GTK_MENU_SHELL(grab)->active_menu_item);
      g_list_free(items);
      return highlighted == item;
    };
  };
  // A key and what has to hold before it is typed.
  struct Press {
    guint keyval;
    std::function<bool(const DialogParts&)> ready;
  };
  auto active = [](const char* text) {
    return [text](const DialogParts& parts) { return activeText(parts.combo) == text; };
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    const char* expected;
  } const cases[] = {
      {"Return untouched", {{GDK_Return, nullptr}}, "Long"},
      {"Down, then Return", {{GDK_Down, nullptr}, {GDK_Return, active("Float")}}, "Float"},
      {"Down, then Escape", {{GDK_Down, nullptr}, {GDK_Escape, active("Float")}}, ""},
      {"Return in the open pop-up picks there, the next one chooses",
       {{GDK_Down, nullptr},
        {GDK_space, active("Float")},
        {GDK_Return, popupAt(1)},  // it opens on the active item
        {GDK_Return, [=](const DialogParts& parts) { return !popupShown(parts); }}},
       "Float"},
      {"Escape in the open pop-up closes it, the next one cancels",
       {{GDK_space, nullptr},
        {GDK_Escape, popupAt(0)},  // it opens on Long
        {GDK_Escape, [=](const DialogParts& parts) { return !popupShown(parts); }}},
       ""},
      {"Tab to Cancel, then Return",
       {{GDK_Down, nullptr},
        {GDK_Tab, active("Float")},
        {GDK_Tab, nullptr},
        {GDK_Return,
         [](const DialogParts& parts) {
           return gtk_window_get_focus(GTK_WINDOW(parts.window)) == parts.cancel;
         }}},
       ""},
  };
  // The pointer well away from where the pop-up opens: an item that opens
  // under it is highlighted as the pointer enters it, whatever the keys did.
  ASSERT_TRUE(gui::movePointer(gdk_get_default_root_window(), 0, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    size_t typed = 0;  // an early end leaves keys untyped
    gui::whenShown("Change type", [&](GtkWidget* dialog) {
      g_signal_connect(dialog, "destroy", G_CALLBACK(setFlag), &seen.destroyed);
      DialogParts parts = partsOf(dialog);
      std::vector<Step> steps;
      // Typed keys reach the window that has the keyboard focus.
      std::function<bool()> ready = [=] {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        return dialogReady(parts) && gtk_window_is_active(GTK_WINDOW(dialog)) && focus &&
               gtk_widget_is_ancestor(focus, GTK_WIDGET(parts.combo));
      };
      for (const Press& press : c.presses) {
        auto before = press.ready;
        std::function<bool()> shown = ready;
        steps.push_back({"ready for key " + std::to_string(press.keyval),
                         [=] { return shown() && (!before || before(parts)); },
                         [keyval = press.keyval, &typed] {
                           gui::typeKey(keyval);
                           ++typed;
                         }});
        ready = [=] { return dialogReady(parts); };
      }
      runSteps(dialog, std::move(steps));
    });
    EXPECT_EQ(ReturnTypeDialog::run(MainWindow::window()), c.expected);
    EXPECT_TRUE(seen.destroyed);
    EXPECT_EQ(typed, c.presses.size()) << "the dialog ended before its last key";
  }
}

TEST_F(ReturnTypeDialogTest, EndingHandsTheFocusToTheMainWindow) {
  // Another window has the focus when the dialog is closed through the
  // window manager, which leaves the focus alone by itself.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(other), "elsewhere");
  gtk_widget_set_size_request(other, 100, 50);
  gtk_window_move(GTK_WINDOW(other), 0, 0);
  Seen seen;
  bool otherFocused = false;
  gui::whenShown("Change type", [&](GtkWidget* dialog) {
    g_signal_connect(dialog, "destroy", G_CALLBACK(setFlag), &seen.destroyed);
    DialogParts parts = partsOf(dialog);
    runSteps(dialog, {{"the dialog shown", [=] { return dialogReady(parts); },
                       [=] { gtk_widget_show(other); }},
                      {"the other window shown", [=] { return gui::isOnScreen(other); },
                       [=] { gtk_window_present(GTK_WINDOW(other)); }},
                      {"the other window focused",
                       [=] { return gtk_window_is_active(GTK_WINDOW(other)); },
                       [&, parts] {
                         otherFocused = true;
                         endDialog(parts, Ending::Close);
                       }}});
  });
  EXPECT_EQ(ReturnTypeDialog::run(MainWindow::window()), "");
  EXPECT_TRUE(otherFocused);
  EXPECT_TRUE(gui::waitUntil([] { return gtk_window_is_active(GTK_WINDOW(MainWindow::window())); }))
      << "the main window comes to the front with the focus";
  gtk_widget_destroy(other);
}

TEST_F(ReturnTypeDialogTest, CommandWritesAnAnswerIntoTheRowSelectedWhenTheDialogEnds) {
  auto selectRow2 = [] { clickInList(2, false); };
  auto clearSelection = [] {
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(MainWindow::functionList().view()));
  };
  auto selected = [](int row) {
    return [row] { return MainWindow::functionList().selectedIndex() == row; };
  };
  struct Case {
    const char* name;
    Ending ending;
    std::function<void()> meanwhile;
    std::function<bool()> meanwhileDone;
    std::array<std::string, 3> expected;
  } const cases[] = {
      {"Ok", Ending::Ok, nullptr, nullptr, {"Quad", "Long", "Long"}},
      {"Cancel", Ending::Cancel, nullptr, nullptr, {"Long", "Long", "Long"}},
      {"the window's close", Ending::Close, nullptr, nullptr, {"Long", "Long", "Long"}},
      {"row 2 clicked meanwhile", Ending::Ok, selectRow2, selected(2), {"Long", "Long", "Quad"}},
      {"selection cleared meanwhile", Ending::Ok, clearSelection, selected(-1),
       {"Long", "Long", "Long"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FunctionList& list = MainWindow::functionList();
    for (int row = 0; row < 3; ++row) list.setCellText(row, 2, "Long");
    selectRow(0);
    ASSERT_TRUE(gui::runPassesUntil([] { return gtk_widget_is_sensitive(button(Control::ReturnType)); }));

    Seen seen;
    answerNextDialog({kToQuad, "Quad", c.ending, c.meanwhile, c.meanwhileDone}, &seen);
    pressReturnType(seen);
    EXPECT_EQ(returnTypes(), c.expected);
  }
}

// The dialog remembers nothing: each opening starts on the selected row's
// own type, so that Ok (or Return) at once keeps it.
TEST_F(ReturnTypeDialogTest, EveryOpeningStartsAtTheRowsOwnTypeWhateverWasChosenBefore) {
  Seen first;
  answerNextDialog({kToQuad, "Quad", Ending::Ok, nullptr, nullptr}, &first);
  pressReturnType(first);
  EXPECT_EQ(first.active, "Long");
  ASSERT_EQ(MainWindow::functionList().cellText(0, 2), "Quad");

  Seen second;
  answerNextDialog({{}, "Quad", Ending::Ok, nullptr, nullptr}, &second);
  pressReturnType(second);
  EXPECT_EQ(second.active, "Quad") << "row 0's own type";
  EXPECT_EQ(MainWindow::functionList().cellText(0, 2), "Quad");

  selectRow(1);
  Seen third;
  answerNextDialog({{}, "Long", Ending::Ok, nullptr, nullptr}, &third);
  pressReturnType(third);
  EXPECT_EQ(third.active, "Long") << "row 1's own type, not the last choice";
  EXPECT_EQ(returnTypes(), (std::array<std::string, 3>{"Quad", "Long", "Long"}));
}

// Return pressed at once, as a real key, keeps the type the row holds.
TEST_F(ReturnTypeDialogTest, AnImmediateReturnKeepsTheRowsType) {
  FunctionList& list = MainWindow::functionList();
  for (const char* type : {"Integer", "Double", "Long"}) {
    SCOPED_TRACE(type);
    list.setCellText(0, 2, type);
    selectRow(0);
    ASSERT_TRUE(gui::runPassesUntil([] { return gtk_widget_is_sensitive(button(Control::ReturnType)); }));
    bool destroyed = false;
    gui::whenShown("Change type", [&](GtkWidget* dialog) {
      g_signal_connect(dialog, "destroy", G_CALLBACK(setFlag), &destroyed);
      DialogParts parts = partsOf(dialog);
      EXPECT_EQ(activeText(parts.combo), type);
      ASSERT_TRUE(gui::waitUntil([&] { return gtk_window_is_active(GTK_WINDOW(dialog)); }));
      gui::typeKey(GDK_Return);
    });
    gui::clickButton(button(Control::ReturnType));
    ASSERT_TRUE(gui::runPassesUntil([&] { return destroyed && EventWait::pending().empty(); }));
    EXPECT_EQ(list.cellText(0, 2), type);
  }
}

// With several rows selected the dialog opens on the first one's type, and
// the choice goes into every selected row.
TEST_F(ReturnTypeDialogTest, ManySelectedRowsTakeTheChosenTypeTogether) {
  FunctionList& list = MainWindow::functionList();
  list.setCellText(1, 2, "Integer");
  clickInList(1, false);
  ASSERT_TRUE(gui::runPassesUntil([&] { return list.selectedRows() == std::vector<int>{1}; }))
      << testing::PrintToString(list.selectedRows());
  gui::CheckBoxSpot spot = gui::checkBoxSpot(list, 2);
  gui::click(gtk_tree_view_get_bin_window(list.view()), spot.right + 30, spot.middleY, 1,
             GDK_SHIFT_MASK);
  ASSERT_TRUE(gui::runPassesUntil([&] {
    return list.selectedCount() == 2 && gtk_widget_is_sensitive(button(Control::ReturnType));
  }));
  Seen seen;
  answerNextDialog({kToQuad, "Quad", Ending::Ok, nullptr, nullptr}, &seen);
  pressReturnType(seen);
  EXPECT_EQ(seen.active, "Integer") << "the first selected row's type";
  EXPECT_EQ(returnTypes(), (std::array<std::string, 3>{"Long", "Quad", "Quad"}));
}

// --- The main window while the dialog is open ---------------------------------------

// Records and dismisses every toplevel beyond the main window and the
// expected ones, so that a command run by mistake fails the test instead of
// hanging it.
class StrayWindowGuard {
 public:
  // The first `count` windows titled `title` are expected.
  StrayWindowGuard(std::string title, int count) : expectedTitle_(std::move(title)), expected_(count) {
    timer_ = g_timeout_add(20, scan, this);
  }
  ~StrayWindowGuard() { g_source_remove(timer_); }
  StrayWindowGuard(const StrayWindowGuard&) = delete;
  StrayWindowGuard& operator=(const StrayWindowGuard&) = delete;

  const std::vector<std::string>& strays() const { return strays_; }

 private:
  static gboolean scan(gpointer data) {
    auto* self = static_cast<StrayWindowGuard*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next) {
      GtkWidget* window = GTK_WIDGET(it->data);
      if (gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_TOPLEVEL) continue;
      if (!gtk_widget_get_mapped(window) || window == MainWindow::window()) continue;
      if (!self->seen_.insert(window).second) continue;
      const gchar* title = gtk_window_get_title(GTK_WINDOW(window));
      std::string name = title ? title : "";
      if (name == self->expectedTitle_ && self->expected_ > 0) {
        --self->expected_;
        continue;
      }
      self->strays_.push_back(name);
      if (GTK_IS_FILE_CHOOSER(window))
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
      else if (GtkWidget* cancel = gui::findButton(window, "Cancel"))
        gtk_button_clicked(GTK_BUTTON(cancel));
      else
        gtk_widget_destroy(window);
    }
    g_list_free(windows);
    return TRUE;
  }

  std::string expectedTitle_;
  int expected_ = 0;
  guint timer_ = 0;
  std::set<GtkWidget*> seen_;
  std::vector<std::string> strays_;
};

void countClick(GtkButton*, gpointer count) { ++*static_cast<int*>(count); }

gboolean countDelete(GtkWidget*, GdkEvent* event, gpointer count) {
  if (event->type == GDK_DELETE) ++*static_cast<int*>(count);
  return FALSE;
}

TEST_F(ReturnTypeDialogTest, MainWindowButtonsAndCloseDoNothingWhileItIsOpenButTicksStay) {
  const Control buttons[] = {Control::Export, Control::Infos, Control::Browse,
                             Control::Parameters, Control::ReturnType};
  const std::string pathBefore = MainWindow::pathFieldText();
  MainWindow::functionList().setCellText(0, 1, "name.s");
  ASSERT_FALSE(MainWindow::functionList().isTicked(1));
  for (Control which : buttons) ASSERT_TRUE(gtk_widget_is_sensitive(button(which)));

  std::array<int, 5> clicks{};
  for (size_t i = 0; i < clicks.size(); ++i)
    g_signal_connect(button(buttons[i]), "clicked", G_CALLBACK(countClick), &clicks[i]);
  int deletes = 0;
  g_signal_connect(MainWindow::window(), "event", G_CALLBACK(countDelete), &deletes);

  StrayWindowGuard guard("Change type", 1);
  int openings = 0;
  bool stillOpen = false;  // when every press has been made
  Seen seen;
  gui::whenShown("Change type", [&](GtkWidget* dialog) {
    ++openings;
    g_signal_connect(dialog, "destroy", G_CALLBACK(setFlag), &seen.destroyed);
    DialogParts parts = partsOf(dialog);
    // Each press waits until the one before it has been taken off the
    // pending list by the dialog's loop.
    auto handled = [&](int* count, int expected) {
      return [count, expected] { return *count == expected && EventWait::pending().empty(); };
    };
    std::vector<Step> steps;
    std::string waitFor = "the dialog shown";
    std::function<bool()> ready = [=] { return dialogReady(parts); };
    // The Return-Type press that opened the dialog counts once already.
    const int before[] = {0, 0, 0, 0, 1};
    for (size_t i = 0; i < clicks.size(); ++i) {
      steps.push_back({waitFor, ready, [which = buttons[i]] { gui::clickButton(button(which)); }});
      waitFor = "press " + std::to_string(i) + " taken by the dialog's loop";
      ready = handled(&clicks[i], before[i] + 1);
    }
    steps.push_back({waitFor, ready, [] { clickInList(1, true); }});
    steps.push_back({"row 1 ticked",
                     [] { return MainWindow::functionList().isTicked(1) && EventWait::pending().empty(); },
                     [] { gui::requestClose(MainWindow::window()); }});
    steps.push_back({"the main window's close request", handled(&deletes, 1), [=, &stillOpen] {
                       stillOpen = true;
                       gui::clickButton(parts.cancel);
                     }});
    runSteps(dialog, std::move(steps));
  });

  gui::clickButton(button(Control::ReturnType));
  ASSERT_TRUE(gui::runPassesUntil([&] { return seen.destroyed; }))
      << "the dialog did not end, or the main loop ended on the close request";
  // Afterwards: whatever was left would run now.
  ASSERT_TRUE(gui::runPassesUntil([] { return EventWait::pending().empty() && !gtk_events_pending(); }))
      << "the main loop ended: the close request was kept";

  EXPECT_EQ(openings, 1);
  EXPECT_TRUE(stillOpen) << "the main window's close request ended the dialog";
  EXPECT_EQ(guard.strays(), std::vector<std::string>{}) << "a command ran";
  EXPECT_EQ(clicks, (std::array<int, 5>{1, 1, 1, 1, 2})) << "every press reached its button";
  EXPECT_EQ(deletes, 1);
  EXPECT_TRUE(MainWindow::functionList().isTicked(1)) << "the tick flipped meanwhile stays";
  EXPECT_EQ(MainWindow::pathFieldText(), pathBefore);
  EXPECT_EQ(MainWindow::functionList().cellText(0, 1), "name.s");
  EXPECT_EQ(returnTypes(), (std::array<std::string, 3>{"Long", "Long", "Long"}));

  // Now that the dialog has gone, a second close request closes the main window.
  gui::requestClose(MainWindow::window());
  bool closed = false;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  guint ticker = g_timeout_add(10, [](gpointer) -> gboolean { return TRUE; }, nullptr);
  while (!closed && Clock::now() < deadline) closed = !MainWindow::runPass();
  g_source_remove(ticker);
  EXPECT_TRUE(closed);
}

// --- Placement and make-up ----------------------------------------------------------

struct Placed {
  GType type;
  int x, y, width, height;
  std::string text;
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << g_type_name(p.type) << " \"" << p.text << "\" at " << p.x << "," << p.y << " "
             << p.width << "x" << p.height;
}

std::string textOf(GtkWidget* control) {
  if (GTK_IS_BUTTON(control)) return gtk_button_get_label(GTK_BUTTON(control));
  if (GTK_IS_BIN(control) && GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(control))))
    return gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(control))));
  return "";
}

bool inControlFont(GtkWidget* widget) {
  return pango_font_description_equal(widget->style->font_desc, ControlFont::font());
}

std::vector<std::string> allowedActions(GtkWidget* window) {
  GdkAtom type = nullptr;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  std::vector<std::string> names;
  if (!gdk_property_get(gtk_widget_get_window(window),
                        gdk_atom_intern_static_string("_NET_WM_ALLOWED_ACTIONS"),
                        gdk_atom_intern_static_string("ATOM"), 0, 64, FALSE, &type, &format,
                        &length, &data))
    return names;
  auto* atoms = reinterpret_cast<GdkAtom*>(data);
  for (size_t i = 0; i < length / sizeof(GdkAtom); ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    names.push_back(name);
    g_free(name);
  }
  g_free(data);
  return names;
}

// The functions and decorations that `window` asks the window manager for
// (the Motif hints), or -1 where it asks for none.
void motifHints(GtkWidget* window, long* functions, long* decorations) {
  *functions = *decorations = -1;
  GdkAtom name = gdk_atom_intern_static_string("_MOTIF_WM_HINTS");
  GdkAtom type = nullptr;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(gtk_widget_get_window(window), name, name, 0, 64, FALSE, &type, &format,
                        &length, &data))
    return;
  const long* hints = reinterpret_cast<const long*>(data);  // flags, functions, decorations
  if (format == 32 && length >= int(3 * sizeof(long))) {
    if (hints[0] & 1) *functions = hints[1];
    if (hints[0] & 2) *decorations = hints[2];
  }
  g_free(data);
}

bool has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(ReturnTypeDialogTest, OpensCentredOverTheMainWindowWithItsControlsInOrder) {
  GtkWidget* main = MainWindow::window();
  int left = 0, top = 0;
  gui::frameOrigin(main, &left, &top);
  ASSERT_EQ(gdk_window_get_width(main->window), 500);
  ASSERT_EQ(gdk_window_get_height(main->window), 360);

  struct Look {
    int frameX = 0, frameY = 0, width = 0, height = 0, requestWidth = 0, requestHeight = 0;
    bool resizable = true;
    GtkWindow* transientFor = nullptr;
    long functions = -1, decorations = -1;
    std::vector<std::string> actions;
    bool fixedInVBox = false, fixedHasWindow = false;
    std::vector<Placed> controls;
    bool fonts = false;
    int comboHeight = 0, comboNaturalHeight = -1;
  } look;

  Seen seen;
  gui::whenShown("Change type", [&](GtkWidget* dialog) {
    g_signal_connect(dialog, "destroy", G_CALLBACK(setFlag), &seen.destroyed);
    DialogParts parts = partsOf(dialog);
    runSteps(dialog, {{"the dialog shown", [=] { return dialogReady(parts); },
               [&, dialog, parts] {
                 gui::frameOrigin(dialog, &look.frameX, &look.frameY);
                 look.width = gdk_window_get_width(dialog->window);
                 look.height = gdk_window_get_height(dialog->window);
                 gtk_widget_get_size_request(dialog, &look.requestWidth, &look.requestHeight);
                 look.resizable = gtk_window_get_resizable(GTK_WINDOW(dialog));
                 look.transientFor = gtk_window_get_transient_for(GTK_WINDOW(dialog));
                 motifHints(dialog, &look.functions, &look.decorations);
                 look.actions = allowedActions(dialog);

                 GtkWidget* vbox = gtk_bin_get_child(GTK_BIN(dialog));
                 GtkWidget* fixed = gui::findDescendant(dialog, GTK_TYPE_FIXED);
                 look.fixedInVBox = GTK_IS_VBOX(vbox) && gtk_widget_get_parent(fixed) == vbox;
                 look.fixedHasWindow = gtk_fixed_get_has_window(GTK_FIXED(fixed));
                 GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
                 look.fonts = true;
                 for (GList* it = children; it; it = it->next) {
                   GtkWidget* control = GTK_WIDGET(it->data);
                   GtkAllocation a = control->allocation;
                   look.controls.push_back({G_OBJECT_TYPE(control), a.x, a.y, a.width, a.height,
                                            textOf(control)});
                   if (GTK_IS_BIN(control) && gtk_bin_get_child(GTK_BIN(control)) &&
                       GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(control))))
                     look.fonts = look.fonts && inControlFont(gtk_bin_get_child(GTK_BIN(control)));
                 }
                 g_list_free(children);
                 GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(parts.combo));
                 PangoFontDescription* font = nullptr;
                 if (cells && !cells->next && GTK_IS_CELL_RENDERER_TEXT(cells->data))
                   g_object_get(cells->data, "font-desc", &font, nullptr);
                 look.fonts =
                     look.fonts && font && pango_font_description_equal(font, ControlFont::font());
                 if (font) pango_font_description_free(font);
                 g_list_free(cells);
                 GtkRequisition natural;
                 gtk_widget_size_request(GTK_WIDGET(parts.combo), &natural);
                 look.comboNaturalHeight = natural.height;
               }},
              {"the look taken", [] { return true; }, [=] { gui::clickButton(parts.cancel); }}});
  });
  EXPECT_EQ(ReturnTypeDialog::run(main), "");
  ASSERT_TRUE(seen.destroyed);

  EXPECT_EQ(look.frameX, left + 100);
  EXPECT_EQ(look.frameY, top + 125);
  EXPECT_EQ(look.width, 300);
  EXPECT_EQ(look.height, 110);
  EXPECT_EQ(look.requestWidth, 300);
  EXPECT_EQ(look.requestHeight, 110);
  EXPECT_FALSE(look.resizable);
  EXPECT_EQ(look.transientFor, GTK_WINDOW(main));
  EXPECT_EQ(look.decorations, GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU);
  EXPECT_EQ(look.functions, GDK_FUNC_MOVE | GDK_FUNC_CLOSE);
  // The window manager lets it be moved and closed.
  EXPECT_TRUE(has(look.actions, "_NET_WM_ACTION_MOVE"));
  EXPECT_TRUE(has(look.actions, "_NET_WM_ACTION_CLOSE"));
  EXPECT_FALSE(has(look.actions, "_NET_WM_ACTION_RESIZE"));

  EXPECT_TRUE(look.fixedInVBox);
  EXPECT_TRUE(look.fixedHasWindow);
  ASSERT_EQ(look.controls.size(), 4u);
  const std::vector<Placed> expected = {
      {GTK_TYPE_EVENT_BOX, 5, 5, 290, 25, "Select the return-type:"},
      {GTK_TYPE_COMBO_BOX, 5, 30, 290, look.comboNaturalHeight, ""},
      {GTK_TYPE_BUTTON, 5, 80, 80, 25, "Ok"},
      {GTK_TYPE_BUTTON, 90, 80, 80, 25, "Cancel"},
  };
  EXPECT_EQ(look.controls, expected) << "in creation order";
  EXPECT_TRUE(look.fonts) << "the label, the drop-down's items and the buttons use the control font";
}

}  // namespace
