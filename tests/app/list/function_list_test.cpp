// The function list in a real window: cells, row states, clearing, ticks
// flipped by real pointer clicks and by Space, the search by real typed keys
// and the tooltip of cut names.
#include "app/event_wait.hpp"
#include "app/list/function_list.hpp"
#include "app/screen_update.hpp"
#include "import/listing_reader.hpp"
#include "import/symbol_listing.hpp"
#include "support/gui_helpers.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cells = std::array<std::string, 3>;

class FunctionListTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "list test");
    GtkWidget* fixed = gtk_fixed_new();
    gtk_fixed_set_has_window(GTK_FIXED(fixed), TRUE);
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    list_ = FunctionList::create(GTK_FIXED(fixed), 5, 75, 490, 250, "Function", 180);
    list_->addColumn(1, "Parameter(s)", 190);
    list_->addColumn(2, "Return-Type", 105);
    gtk_widget_set_size_request(window_, 500, 360);
    gtk_widget_show_all(window_);
    // Clicks go to a window that the window manager has placed and focused.
    ASSERT_TRUE(gui::waitUntil([&] {
      return gui::findToplevel("list test") && gtk_window_is_active(GTK_WINDOW(window_));
    }));
  }
  void TearDown() override {
    list_.reset();
    gtk_widget_destroy(window_);
    EventWait::processPending();
    EventWait::pending().clear();
  }

  Cells cells(int row) const {
    return {list_->cellText(row, 0), list_->cellText(row, 1), list_->cellText(row, 2)};
  }

  void select(int row) { gui::selectRow(*list_, row); }

  // Where the check box of `row` lies in the bin window: its left and right
  // edge across, its middle down.
  void checkBoxSpot(int row, int* left, int* right, int* middleY) {
    gui::CheckBoxSpot spot = gui::checkBoxSpot(*list_, row);
    ASSERT_GT(spot.right, spot.left) << "row " << row << " was never laid out";
    *left = spot.left;
    *right = spot.right;
    *middleY = spot.middleY;
  }

  GdkWindow* binWindow() const { return gtk_tree_view_get_bin_window(list_->view()); }

  bool listEventPending() {
    bool found = false;
    while (auto event = EventWait::pending().take())
      if (event->kind == EventKind::Control && event->control == list_->widget()) found = true;
    return found;
  }

  GtkWidget* window_ = nullptr;
  std::unique_ptr<FunctionList> list_;
};

TEST_F(FunctionListTest, AppendSplitsAtLineFeedsIntoAtMostThreeCells) {
  struct Case {
    const char* text;
    Cells expected;
  } const cases[] = {
      {"name\n\nLong", {"name", "", "Long"}},
      {"\n\nLong", {"", "", "Long"}},
      {"a", {"a", "", ""}},
      {"a\n", {"a", "", ""}},
      {"a\nb\nc\nd", {"a", "b", "c"}},
      {"", {"", "", ""}},
      {"caf\xc3\xa9\nname.s,flags.l\nString", {"caf\xc3\xa9", "name.s,flags.l", "String"}},
  };
  int row = 0;
  for (const auto& c : cases) {
    list_->appendRow(c.text);
    EXPECT_EQ(cells(row), c.expected) << "text: " << c.text;
    EXPECT_EQ(list_->rowState(row), 0) << "new rows are neither ticked nor selected";
    ++row;
  }
  EXPECT_EQ(list_->count(), row);
  EXPECT_EQ(list_->selectedIndex(), -1);
}

TEST_F(FunctionListTest, OutOfRangeReadsAreEmptyAndWritesIgnored) {
  EXPECT_EQ(list_->count(), 0);
  EXPECT_EQ(list_->selectedIndex(), -1);
  EXPECT_EQ(cells(0), (Cells{"", "", ""}));
  EXPECT_EQ(list_->rowState(0), 0);

  list_->appendRow("only\n\nLong");
  const std::pair<int, int> outside[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 3}, {5, 1}};
  for (auto [row, column] : outside) {
    EXPECT_EQ(list_->cellText(row, column), "") << row << "," << column;
    EXPECT_EQ(list_->rowState(row), row == 0 ? 0 : 0);
    list_->setCellText(row, column, "written");
  }
  EXPECT_EQ(cells(0), (Cells{"only", "", "Long"}));
  EXPECT_EQ(list_->count(), 1);
}

TEST_F(FunctionListTest, SetCellTextChangesOnlyThatCell) {
  list_->appendRow("a\n\nLong");
  list_->appendRow("b\n\nLong");
  select(1);
  list_->setCellText(1, 1, "name.s");
  list_->setCellText(1, 2, "Quad");
  EXPECT_EQ(cells(0), (Cells{"a", "", "Long"}));
  EXPECT_EQ(cells(1), (Cells{"b", "name.s", "Quad"}));
  EXPECT_EQ(list_->rowState(1), FunctionList::kSelected);
  EXPECT_EQ(list_->rows()[1], (FunctionRow{false, "b", "name.s", "Quad"}));
}

// A batch of changes writes each named row's texts as setCellText does (up
// to a NUL, the Return-Type only where given), leaves every other row and
// every row the list does not hold alone, and has the rows in sight drawn
// anew: few rows, told to the view one by one, or many, in one redraw.
TEST_F(FunctionListTest, ABatchOfRowTextsReachesTheNamedRowsAndTheScreen) {
  GtkTreeView* view = list_->view();
  // Where `row` lies in the view's bin window, Parameter(s) column.
  auto cellArea = [&](int row) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle area;
    gtk_tree_view_get_background_area(view, path, list_->column(1), &area);
    gtk_tree_path_free(path);
    return area;
  };
  for (int count : {6, 1200}) {
    SCOPED_TRACE(count);
    list_->clear();
    std::vector<std::string> texts;
    for (int row = 0; row < count; ++row) texts.push_back("f" + std::to_string(row) + "\nx.l\nLong");
    list_->appendRows(texts);
    // Laid out and painted, nothing left to draw: what is to be drawn
    // after the batch is its doing.
    ASSERT_TRUE(gui::waitUntil([&] { return cellArea(2).height > 0; }));
    ScreenUpdate::now();
    ASSERT_FALSE(gdk_window_get_update_area(gtk_tree_view_get_bin_window(view)));

    std::vector<RowChange> changes;
    for (int row = 0; row < count; row += 2) {
      std::optional<std::string> type;
      if (row % 4 == 0) type = "Quad";
      changes.push_back({row, "p" + std::to_string(row) + ".l", type});
    }
    changes[1].parameters += std::string("\0cut", 4);
    changes.push_back({count, "past.l", "Quad"});
    changes.push_back({-1, "before.l", "Quad"});
    list_->setRowTexts(changes);

    ASSERT_EQ(list_->count(), count);
    for (int row = 0; row < count; ++row) {
      const std::string name = "f" + std::to_string(row);
      const FunctionRow expected =
          row % 2 ? FunctionRow{false, name, "x.l", "Long"}
                  : FunctionRow{false, name, "p" + std::to_string(row) + ".l",
                                row % 4 == 0 ? "Quad" : "Long"};
      ASSERT_EQ(list_->rows()[row], expected) << row;
    }
    GdkRegion* due = gdk_window_get_update_area(gtk_tree_view_get_bin_window(view));
    ASSERT_TRUE(due) << "the view was told of no change";
    for (int row : {0, 2}) {
      GdkRectangle area = cellArea(row);
      EXPECT_EQ(gdk_region_rect_in(due, &area), GDK_OVERLAP_RECTANGLE_IN) << "row " << row;
    }
    gdk_region_destroy(due);
  }
}

TEST_F(FunctionListTest, ClearDropsEveryRowAndTheSelection) {
  list_->appendRows({"a\n\nLong", "b\n\nLong", "c\n\nLong"});
  select(2);
  ASSERT_EQ(list_->selectedIndex(), 2);
  std::weak_ptr<const CDeclarations::Declarations> header;
  {
    auto declarations = std::make_shared<CDeclarations::Declarations>();
    declarations->functions["b"].declaration = "int b(void)";
    header = declarations;
    list_->declaredRows().add(declarations, {{1, DeclaredRows::Binding::Prototype}});
  }
  EventWait::pending().clear();
  list_->clear();
  EXPECT_TRUE(header.expired()) << "what a header declared outlives the rows";
  EXPECT_EQ(list_->declaredRows().headers(), 0u);
  EXPECT_EQ(list_->count(), 0);
  EXPECT_EQ(list_->selectedIndex(), -1);
  EXPECT_EQ(list_->rowState(2), 0);
  EXPECT_TRUE(listEventPending()) << "losing the selection is reported";
}

TEST_F(FunctionListTest, BulkAppendMatchesSingleAppendsAndKeepsTheSelection) {
  list_->appendRow("first\n\nLong");
  select(0);
  list_->appendRows({"x\n\nLong", "y", "", "a\nb\nc\nd"});
  EXPECT_EQ(list_->count(), 5);
  EXPECT_EQ(list_->selectedIndex(), 0);
  EXPECT_EQ(cells(1), (Cells{"x", "", "Long"}));
  EXPECT_EQ(cells(2), (Cells{"y", "", ""}));
  EXPECT_EQ(cells(3), (Cells{"", "", ""}));
  EXPECT_EQ(cells(4), (Cells{"a", "b", "c"}));
}

TEST_F(FunctionListTest, RowsAppendedWholeAppearAsGiven) {
  // Into the empty list, then behind existing rows, the selection kept.
  list_->appendPlainRows(
      std::vector<FunctionRow>{{false, "a", "", "Long"}, {true, "b", "p.l", ""}});
  ASSERT_EQ(list_->count(), 2);
  EXPECT_EQ(cells(0), (Cells{"a", "", "Long"}));
  EXPECT_EQ(cells(1), (Cells{"b", "p.l", ""}));
  EXPECT_TRUE(list_->isTicked(1));

  select(1);
  list_->appendPlainRows(std::vector<FunctionRow>{{false, "g", "", "Quad"}});
  EXPECT_EQ(list_->count(), 3);
  EXPECT_EQ(cells(2), (Cells{"g", "", "Quad"}));
  EXPECT_EQ(list_->selectedIndex(), 1);
  list_->appendPlainRows(std::vector<FunctionRow>());
  EXPECT_EQ(list_->count(), 3);
  EXPECT_EQ(list_->selectedIndex(), 1);
}

// Rows laid out ahead for the view never become rows of the list: whatever
// comes next, the view ends with exactly the rows the list holds.
TEST_F(FunctionListTest, RowsLaidOutAheadGiveWayToWhatTheListHolds) {
  auto viewRows = [&] {
    return gtk_tree_model_iter_n_children(gtk_tree_view_get_model(list_->view()), nullptr);
  };
  // Appended, not "r" + std::to_string(i): GCC 12 warns wrongly about that
  // at -O2 (-Wrestrict).
  auto nameOf = [](int row) {
    std::string name = "r";
    name += std::to_string(row);
    return name;
  };
  auto rowsOf = [&nameOf](int count) {
    std::vector<FunctionRow> rows(count);
    for (int i = 0; i < count; ++i) rows[i] = {false, nameOf(i), "", "Long"};
    return rows;
  };
  constexpr int kAhead = FunctionList::kAheadFrom;
  enum Next { kRows, kOneRow, kClear };
  struct Case {
    std::vector<int> ahead;  // the view laid out ahead for these, in turn
    int aheadRows;           // what the view then holds
    Next next;
    int rows;
  };
  const Case cases[] = {
      // The rows come as expected, a few more or fewer, far more or fewer.
      {{kAhead}, kAhead, kRows, kAhead},
      {{kAhead}, kAhead, kRows, kAhead - 1},
      {{kAhead}, kAhead, kRows, kAhead + 100},
      {{kAhead}, kAhead, kRows, 30},
      {{kAhead}, kAhead, kRows, 3 * kAhead},
      {{kAhead}, kAhead, kRows, 0},
      {{kAhead}, kAhead, kOneRow, 1},
      {{kAhead}, kAhead, kClear, 0},
      // The expectation changes on the way, or stays too small to lay out.
      {{kAhead, 2 * kAhead, kAhead + 5}, kAhead + 5, kRows, kAhead + 5},
      {{kAhead, kAhead - 1}, 0, kRows, kAhead - 1},
      {{100}, 0, kRows, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ahead.back() << " ahead, " << c.next << ", " << c.rows);
    list_->clear();
    for (int rows : c.ahead) list_->layOutAhead(rows);
    EXPECT_EQ(viewRows(), c.aheadRows);
    EXPECT_EQ(list_->count(), 0);
    EXPECT_EQ(list_->rowState(0), 0);
    EXPECT_EQ(list_->cellText(0, 0), "");
    if (c.next == kRows) list_->appendPlainRows(rowsOf(c.rows));
    if (c.next == kOneRow) list_->appendRow("one\n\nLong");
    if (c.next == kClear) list_->clear();
    EXPECT_EQ(list_->count(), c.rows);
    EXPECT_EQ(viewRows(), c.rows);
    EventWait::processPending();
    EXPECT_EQ(viewRows(), c.rows);
    if (c.rows > 0) {
      EXPECT_EQ(list_->cellText(c.rows - 1, 0),
                c.next == kOneRow ? "one" : nameOf(c.rows - 1));
      EXPECT_EQ(list_->cellText(c.rows - 1, 2), "Long");
    }
  }

  // A list that holds rows keeps its view as it is.
  list_->clear();
  list_->appendRows({"a", "b"});
  list_->layOutAhead(2 * kAhead);
  EXPECT_EQ(viewRows(), 2);
  EXPECT_EQ(list_->count(), 2);
}

// The view draws the cells from what the list holds: what the renderers are
// given for a row is the row's tick and texts, also after they change.
TEST_F(FunctionListTest, TheViewShowsWhatTheListHolds) {
  list_->appendRows({"one\n\nLong", "two\n\nLong"});
  ASSERT_TRUE(gui::waitUntil([&] { return gtk_widget_get_realized(GTK_WIDGET(list_->view())); }));
  list_->setCellText(1, 1, "p.l");
  list_->setCellText(1, 2, "String");
  // Row 1 lies below row 0 once the view has laid its rows out.
  ASSERT_TRUE(gui::waitUntil([&] {
    GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(list_->view(), path, list_->column(0), &cell);
    gtk_tree_path_free(path);
    return cell.height > 0 && cell.y >= cell.height;
  }));
  int left, right, y;
  checkBoxSpot(1, &left, &right, &y);
  gui::click(binWindow(), (left + right) / 2, y);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->isTicked(1); }));

  auto shown = [&](int row) {
    GtkTreeModel* model = gtk_tree_view_get_model(list_->view());
    GtkTreeIter iter;
    EXPECT_TRUE(gtk_tree_model_iter_nth_child(model, &iter, nullptr, row));
    std::vector<std::string> texts;
    gboolean active = FALSE;
    for (int i = 0; i < 3; ++i) {
      GtkTreeViewColumn* column = list_->column(i);
      gtk_tree_view_column_cell_set_cell_data(column, model, &iter, FALSE, FALSE);
      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
      for (GList* it = cells; it; it = it->next) {
        if (GTK_IS_CELL_RENDERER_TOGGLE(it->data)) {
          g_object_get(it->data, "active", &active, nullptr);
        } else {
          gchar* text = nullptr;
          g_object_get(it->data, "text", &text, nullptr);
          texts.emplace_back(text ? text : "");
          g_free(text);
        }
      }
      g_list_free(cells);
    }
    return std::make_pair(bool(active), texts);
  };
  EXPECT_EQ(shown(0), std::make_pair(false, std::vector<std::string>{"one", "", "Long"}));
  EXPECT_EQ(shown(1), std::make_pair(true, std::vector<std::string>{"two", "p.l", "String"}));
}

TEST_F(FunctionListTest, ClickOnTheCheckBoxTicksAndSelectsClickOnTheNameOnlySelects) {
  list_->appendRows({"one\n\nLong", "two\n\nLong"});
  ASSERT_TRUE(gui::waitUntil([&] { return gtk_widget_get_realized(GTK_WIDGET(list_->view())); }));
  int left, right, y;
  checkBoxSpot(0, &left, &right, &y);
  EventWait::pending().clear();

  gui::click(binWindow(), (left + right) / 2, y);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->isTicked(0); }));
  EXPECT_EQ(list_->rowState(0), FunctionList::kSelected | FunctionList::kTicked);
  EXPECT_TRUE(listEventPending());

  gui::click(binWindow(), (left + right) / 2, y);
  ASSERT_TRUE(gui::waitUntil([&] { return !list_->isTicked(0); }));
  EXPECT_EQ(list_->rowState(0), FunctionList::kSelected);

  // The name of row 1, well right of its check box.
  int left1, right1, y1;
  checkBoxSpot(1, &left1, &right1, &y1);
  gui::click(binWindow(), right1 + 60, y1);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 1; }));
  EXPECT_EQ(list_->rowState(1), FunctionList::kSelected);
  EXPECT_EQ(list_->rowState(0), 0);
  EXPECT_TRUE(listEventPending());
}

TEST_F(FunctionListTest, RowStateBitsFollowTickAndSelection) {
  list_->appendRows({"one\n\nLong", "two\n\nLong"});
  ASSERT_TRUE(gui::waitUntil([&] { return gtk_widget_get_realized(GTK_WIDGET(list_->view())); }));
  select(0);
  EXPECT_EQ(list_->rowState(0), 1);
  int left, right, y;
  checkBoxSpot(0, &left, &right, &y);
  gui::click(binWindow(), left, y);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->isTicked(0); }));
  EXPECT_EQ(list_->rowState(0), 3);
  select(1);
  EXPECT_EQ(list_->rowState(0), 2);
  EXPECT_EQ(list_->rowState(1), 1);
}

// A click counts only on the check box, both edges included (the toolkit
// activates the tick cell for a click anywhere in column 0, its name too).
// An activation without a click, as an assistive tool makes it, flips the
// tick wherever the pointer is.
TEST_F(FunctionListTest, AClickTicksOnlyOverTheCheckBox) {
  list_->appendRows({"one\n\nLong", "two\n\nLong"});
  ASSERT_TRUE(gui::waitUntil([&] { return gtk_widget_get_realized(GTK_WIDGET(list_->view())); }));
  int left, right, y, left1, right1, y1;
  checkBoxSpot(0, &left, &right, &y);
  checkBoxSpot(1, &left1, &right1, &y1);

  struct Case {
    int x;
    bool flips;
  } const cases[] = {{left - 1, false}, {left, true}, {(left + right) / 2, true},
                     {right, true},     {right + 1, false}, {right + 80, false}};
  // A click is over once the view has had its release, after the press
  // that flips the tick or not.
  int releases = 0;
  auto countRelease = +[](GtkWidget*, GdkEventButton*, gpointer count) -> gboolean {
    ++*static_cast<int*>(count);
    return FALSE;
  };
  gulong counting = g_signal_connect(list_->view(), "button-release-event",
                                     G_CALLBACK(countRelease), &releases);
  int row = 0;
  for (const auto& c : cases) {
    // The rows take turns, so that no two clicks in a row make a double
    // click, on which the toolkit activates no cell.
    row = 1 - row;
    bool before = list_->isTicked(row);
    int released = releases;
    gui::click(binWindow(), c.x, row == 0 ? y : y1);
    ASSERT_TRUE(gui::waitUntil([&] { return releases == released + 1; })) << "x=" << c.x;
    EXPECT_EQ(list_->isTicked(row) != before, c.flips) << "click at x=" << c.x;
  }
  g_signal_handler_disconnect(list_->view(), counting);

  ASSERT_TRUE(gui::movePointer(binWindow(), right + 80, y));
  bool before = list_->isTicked(0);
  EventWait::pending().clear();
  g_signal_emit_by_name(list_->toggleRenderer(), "toggled", "0");
  EXPECT_NE(list_->isTicked(0), before) << "no click: the pointer does not count";
  EXPECT_TRUE(listEventPending());
  g_signal_emit_by_name(list_->toggleRenderer(), "toggled", "7");  // no such row
  EXPECT_EQ(list_->count(), 2);
}

// The keyboard's tick: Space flips the cursor row, once per press, wherever
// the pointer is and whichever column the keyboard focus is in; the flip is
// a change of the list like a click's.
TEST_F(FunctionListTest, SpaceTicksTheCursorRowWhereverThePointerIs) {
  list_->appendRows({"one\n\nLong", "two\n\nLong", "three\n\nLong"});
  ASSERT_TRUE(gui::waitUntil([&] { return gtk_widget_get_realized(GTK_WIDGET(list_->view())); }));
  gui::CheckBoxSpot spots[3];
  for (int row = 0; row < 3; ++row) {
    spots[row] = gui::checkBoxSpot(*list_, row);
    ASSERT_GT(spots[row].right, spots[row].left) << "row " << row << " was never laid out";
  }
  auto ticks = [&] {
    return std::array<bool, 3>{list_->isTicked(0), list_->isTicked(1), list_->isTicked(2)};
  };
  // Presses `key` and waits until it has flipped exactly `row`.
  auto pressFlips = [&](guint key, int row) {
    std::array<bool, 3> expected = ticks();
    expected[row] = !expected[row];
    EventWait::pending().clear();
    gui::typeKey(key);
    EXPECT_TRUE(gui::waitUntil([&] { return ticks() == expected; })) << "row " << row;
    // Nothing more comes of the same press.
    EventWait::processPending();
    EXPECT_EQ(ticks(), expected) << "row " << row;
    EXPECT_TRUE(listEventPending()) << "row " << row;
  };

  // A point on the screen well away from the window: in the middle of the
  // wider of the strips it leaves free on its left and right.
  GdkWindow* root = gdk_get_default_root_window();
  GdkRectangle frame;
  gdk_window_get_frame_extents(gtk_widget_get_window(window_), &frame);
  int frameEnd = frame.x + frame.width;
  int screenWidth = gdk_screen_width();
  int outsideX = frame.x > screenWidth - frameEnd ? frame.x / 2 : (frameEnd + screenWidth) / 2;
  int outsideY = gdk_screen_height() / 2;

  // The cursor on row 1 by a click on its Parameter(s) cell: the keyboard
  // focus is in column 1, where the toolkit's own Space activates no cell.
  gui::click(binWindow(), 300, spots[1].middleY);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 1; }));
  ASSERT_TRUE(gtk_widget_has_focus(GTK_WIDGET(list_->view())));
  struct Where {
    const char* what;
    GdkWindow* window;
    int x, y;
  } const places[] = {
      {"far from the tick box, over another row", binWindow(), 300, spots[2].middleY},
      {"over the name text", binWindow(), spots[1].right + 30, spots[1].middleY},
      {"outside the window", root, outsideX, outsideY},
  };
  for (const auto& where : places) {
    SCOPED_TRACE(where.what);
    ASSERT_TRUE(gui::movePointer(where.window, where.x, where.y));
    pressFlips(GDK_space, 1);  // ticks
    pressFlips(GDK_space, 1);  // and unticks
  }

  // Down moves the cursor; Space then ticks the row it moved to.
  gui::typeKey(GDK_Down);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 2; }));
  pressFlips(GDK_space, 2);

  // The cursor on row 0 by a click on its name: the keyboard focus is in
  // column 0, where the toolkit's Space and Return activate the tick cell.
  gui::click(binWindow(), spots[0].right + 30, spots[0].middleY);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 0; }));
  ASSERT_FALSE(list_->isTicked(0)) << "a click on the name does not tick";
  ASSERT_TRUE(gui::movePointer(root, outsideX, outsideY));
  pressFlips(GDK_space, 0);
  pressFlips(GDK_Return, 0);
  EXPECT_EQ(ticks(), (std::array<bool, 3>{false, false, true}));
}

// The window goes after the list: selection changes and clicks that reach
// its widgets in between no longer call into the list.
TEST_F(FunctionListTest, WidgetsLeftBehindNoLongerCallIntoTheList) {
  list_->appendRows({"one\n\nLong", "two\n\nLong"});
  GtkTreeView* view = list_->view();
  EventWait::pending().clear();
  list_.reset();
  GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(view), path);
  gtk_tree_path_free(path);
  EventWait::processPending();
  EXPECT_FALSE(EventWait::pending().take()) << "nothing posted for a list that is gone";
}

TEST_F(FunctionListTest, HeadersAreFixedWidthResizableAndNotClickable) {
  const struct {
    const char* title;
    int width;
  } expected[] = {{"Function", 180}, {"Parameter(s)", 190}, {"Return-Type", 105}};
  for (int i = 0; i < 3; ++i) {
    GtkTreeViewColumn* column = list_->column(i);
    ASSERT_TRUE(column);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_tree_view_column_get_widget(column))),
                 expected[i].title);
    EXPECT_EQ(gtk_tree_view_column_get_sizing(column), GTK_TREE_VIEW_COLUMN_FIXED);
    EXPECT_EQ(gtk_tree_view_column_get_fixed_width(column), expected[i].width);
    EXPECT_TRUE(gtk_tree_view_column_get_resizable(column));
    EXPECT_FALSE(gtk_tree_view_column_get_clickable(column));
  }
  EXPECT_FALSE(list_->column(3));
  EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(list_->view())),
            GTK_SELECTION_MULTIPLE);
  EXPECT_TRUE(gtk_tree_view_get_fixed_height_mode(list_->view()));
}

// --- Search and tooltips -----------------------------------------------------

// The shown tooltip window's text, or nullptr while none is shown.
std::optional<std::string> shownTooltip() {
  std::optional<std::string> text;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it && !text; it = it->next) {
    GtkWidget* window = GTK_WIDGET(it->data);
    const gchar* name = gtk_widget_get_name(window);
    if (name && std::string(name) == "gtk-tooltip" && gtk_widget_get_visible(window)) {
      std::vector<std::string> labels = gui::labelTexts(window);
      text = labels.empty() ? std::string() : labels.front();
    }
  }
  g_list_free(windows);
  return text;
}

class FunctionListSearchTest : public FunctionListTest {
 protected:
  void SetUp() override {
    FunctionListTest::SetUp();
    list_->appendRows(texts());
    // Row 1 lies below row 0 once the view has laid its rows out.
    ASSERT_TRUE(gui::waitUntil([&] {
      GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
      GdkRectangle cell;
      gtk_tree_view_get_cell_area(view(), path, list_->column(0), &cell);
      gtk_tree_path_free(path);
      return cell.height > 0 && cell.y >= cell.height;
    }));
  }

  // The rows the list holds.
  virtual std::vector<std::string> texts() const {
    std::vector<std::string> texts = {"gtk_init\n\nLong",          "gtk_widget_show\nw.i\nLong",
                                      "LLVMContextCreate\n\nLong", "gtk_widget_show_all\n\nLong",
                                      "caf\xC3\xA9_open\n\nLong",  "g_free\nmem.i\nLong"};
    // Far below the rows in sight: a row found there is scrolled to.
    for (int i = 0; i < 200; ++i) texts.push_back("filler_" + std::to_string(i) + "\n\nLong");
    texts.push_back("gtk_widget_hide\n\nLong");
    return texts;
  }

  GtkTreeView* view() const { return list_->view(); }
  GtkWidget* entry() const { return gui::shownEntryBesides(window_); }

  int cursor() const {
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(view(), &path, nullptr);
    int row = path ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path) gtk_tree_path_free(path);
    return row;
  }

  // The keyboard focus in the list, no search open, nothing selected.
  void startFresh() {
    if (entry()) gui::typeKey(GDK_Escape);
    ASSERT_TRUE(gui::waitUntil([&] { return !entry(); })) << "the search entry stays open";
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view()));
    gtk_widget_grab_focus(GTK_WIDGET(view()));
    ASSERT_TRUE(gui::waitUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(view())); }));
    EventWait::processPending();
    EventWait::pending().clear();
  }

  // Types `text` and waits until the search entry holds it.
  void typeIntoSearch(const std::string& text) {
    gui::typeText(text);
    ASSERT_TRUE(gui::waitUntil([&] {
      GtkWidget* shown = entry();
      return shown && gtk_entry_get_text(GTK_ENTRY(shown)) == text;
    })) << "typed \"" << text << "\"";
  }

  // Whether the row lies wholly inside the shown part of the list.
  bool inSight(int row) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle area, visible;
    gtk_tree_view_get_background_area(view(), path, nullptr, &area);
    gtk_tree_path_free(path);
    gtk_tree_view_get_visible_rect(view(), &visible);
    int top = 0, unused = 0;
    gtk_tree_view_convert_bin_window_to_tree_coords(view(), 0, area.y, &unused, &top);
    return top >= visible.y && top + area.height <= visible.y + visible.height;
  }
};

TEST_F(FunctionListSearchTest, TypedTextSelectsTheFirstRowWhoseNameHoldsItAndKeepsTheRows) {
  // A tick set by a real click, to see that searching leaves it alone.
  int left, right, y;
  checkBoxSpot(2, &left, &right, &y);
  gui::click(binWindow(), (left + right) / 2, y);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->isTicked(2); }));
  const std::vector<FunctionRow> before = list_->rows();

  struct Key {
    guint keyval;
    GdkModifierType modifiers;
    int selected;  // the row selected after the key
  };
  const GdkModifierType none = GdkModifierType(0), ctrl = GDK_CONTROL_MASK,
                        shiftCtrl = GdkModifierType(GDK_SHIFT_MASK | GDK_CONTROL_MASK);
  struct Case {
    const char* what;
    std::string typed;
    int selected;
    std::vector<Key> then;
  } const cases[] = {
      {"prefix", "gtk_w", 1, {}},
      {"middle of a name", "show_a", 3, {}},
      {"other case", "CONTEXT", 2, {}},
      {"a name with \xC3\xA9", "\xC3\xA9_o", 4, {}},
      {"no name holds it", "gtk_wx", -1, {}},
      {"Down and Up", "gtk_w", 1, {{GDK_Down, none, 3}, {GDK_Down, none, 206}, {GDK_Up, none, 3}}},
      {"Down past the last match stays", "gtk_w", 1,
       {{GDK_Down, none, 3}, {GDK_Down, none, 206}, {GDK_Down, none, 206}}},
      {"Up before the first match stays", "gtk_w", 1, {{GDK_Up, none, 1}}},
      {"Ctrl+G and Shift+Ctrl+G", "gtk_w", 1, {{GDK_g, ctrl, 3}, {GDK_G, shiftCtrl, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startFresh();
    typeIntoSearch(c.typed);
    EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == c.selected; }, 5000))
        << "selected " << list_->selectedIndex() << ", wanted " << c.selected;
    if (c.selected != -1) {
      EXPECT_TRUE(listEventPending()) << "a found row is a selection change";
    }
    for (const Key& key : c.then) {
      gui::typeKey(key.keyval, key.modifiers);
      EventWait::processPending();
      EXPECT_TRUE(
          gui::waitUntil([&] { return list_->selectedIndex() == key.selected; }, 5000))
          << "after key " << key.keyval << ": selected " << list_->selectedIndex() << ", wanted "
          << key.selected;
      EXPECT_TRUE(gui::waitUntil([&] { return inSight(key.selected); }));
    }
    if (c.selected != -1) {
      EXPECT_TRUE(gui::waitUntil([&] { return inSight(list_->selectedIndex()); }));
    }
  }
  startFresh();
  EXPECT_EQ(list_->rows(), before) << "the rows keep their order, ticks and texts";
}

TEST_F(FunctionListSearchTest, CtrlFOpensTheEntryAndEscapeOrReturnCloseIt) {
  startFresh();
  gui::typeKey(GDK_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(gui::waitUntil([&] { return entry() != nullptr; })) << "Ctrl+F shows the entry";
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry())), "");
  EXPECT_EQ(list_->selectedIndex(), -1);
  typeIntoSearch("free");
  EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 5; }));
  gui::typeKey(GDK_Escape);
  EXPECT_TRUE(gui::waitUntil([&] { return !entry(); }));
  EXPECT_EQ(list_->selectedIndex(), 5) << "closing the entry keeps the row found";

  typeIntoSearch("hide");
  EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 206; }));
  gui::typeKey(GDK_Return);
  EXPECT_TRUE(gui::waitUntil([&] { return !entry(); }));
  EXPECT_EQ(list_->selectedIndex(), 206);
}

// A space typed into the search box is part of the searched text, not a
// tick; once the box has gone, Space ticks again.
TEST_F(FunctionListSearchTest, SpaceInTheSearchBoxIsTextNotATick) {
  startFresh();
  typeIntoSearch("gtk_w");
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 1; }));
  const std::vector<FunctionRow> before = list_->rows();
  gui::typeKey(GDK_space);
  EXPECT_TRUE(gui::waitUntil([&] {
    GtkWidget* shown = entry();
    return shown && std::string(gtk_entry_get_text(GTK_ENTRY(shown))) == "gtk_w ";
  }));
  EventWait::processPending();
  EXPECT_EQ(list_->rows(), before);

  gui::typeKey(GDK_Escape);
  ASSERT_TRUE(gui::waitUntil([&] { return !entry(); }));
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(view(), &cursor, nullptr);
  ASSERT_TRUE(cursor);
  int row = gtk_tree_path_get_indices(cursor)[0];
  gtk_tree_path_free(cursor);
  gui::typeKey(GDK_space);
  EXPECT_TRUE(gui::waitUntil([&] { return list_->isTicked(row); }));
}

// The name column is 180 pixels wide: the long name is cut, the short one is
// not. The tooltip is asked for only where the pointer rests.
TEST_F(FunctionListSearchTest, TooltipShowsTheWholeNameOnlyWhereTheColumnCutsIt) {
  const std::string longName = "LLVMOrcExecutionSessionLookupWithCallbacksAndSymbols";
  list_->setCellText(1, 0, longName);
  int left, right, y0, y1;
  checkBoxSpot(0, &left, &right, &y0);
  checkBoxSpot(1, &left, &right, &y1);

  ASSERT_TRUE(gui::movePointer(binWindow(), right + 40, y1));
  EXPECT_TRUE(gui::waitUntil([&] { return shownTooltip() == longName; }))
      << "tooltip: " << shownTooltip().value_or("(none)");
  ASSERT_TRUE(gui::movePointer(binWindow(), right + 40, y0));  // "gtk_init" fits
  EXPECT_TRUE(gui::waitUntil([&] { return !shownTooltip(); }));

  // Asked at the same spots directly, as the toolkit asks: only the cut name
  // has a tooltip, and none once the column is wide enough for it; none over
  // the other columns.
  auto asks = [&](int binX, int binY) {
    int x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(view(), binX, binY, &x, &y);
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shown = FALSE;
    g_signal_emit_by_name(view(), "query-tooltip", x, y, FALSE, tooltip, &shown);
    g_object_unref(tooltip);
    return bool(shown);
  };
  EXPECT_TRUE(asks(right + 40, y1));
  EXPECT_FALSE(asks(right + 40, y0));
  EXPECT_FALSE(asks(300, y1)) << "over the Parameter(s) column";
  gtk_tree_view_column_set_fixed_width(list_->column(0), 470);
  ASSERT_TRUE(gui::waitUntil([&] { return gtk_tree_view_column_get_width(list_->column(0)) == 470; }));
  EXPECT_FALSE(asks(right + 40, y1)) << "the widened column shows the whole name";
}

// Once the search box closes, the cursor row is the selected row, the one
// Space ticks and the commands work on: the row found, or with none found
// the row the cursor was on.
TEST_F(FunctionListSearchTest, OnceTheSearchClosesTheCursorRowIsSelected) {
  startFresh();
  gui::selectRow(*list_, 3);
  GtkTreePath* path = gtk_tree_path_new_from_indices(3, -1);
  gtk_tree_view_set_cursor(view(), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  typeIntoSearch("zzz");
  EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == -1; }));
  gui::typeKey(GDK_Escape);
  ASSERT_TRUE(gui::waitUntil([&] { return !entry(); }));
  EXPECT_EQ(list_->selectedRows(), std::vector<int>{3}) << "nothing found: the cursor row";
  EXPECT_EQ(cursor(), 3);

  gui::typeKey(GDK_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(gui::waitUntil([&] { return entry() != nullptr; }));
  EXPECT_EQ(list_->selectedRows(), std::vector<int>{3}) << "an empty search keeps the selection";
  typeIntoSearch("hide");
  EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 206; }));
  gui::typeKey(GDK_Return);
  ASSERT_TRUE(gui::waitUntil([&] { return !entry(); }));
  EXPECT_EQ(cursor(), 206) << "the row found";
  EXPECT_EQ(list_->selectedRows(), std::vector<int>{206});
  gui::typeKey(GDK_space);
  EXPECT_TRUE(gui::waitUntil([&] { return list_->isTicked(206); }));
  gui::typeKey(GDK_Up);
  EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 205; }))
      << "the list's own keys go on from the row found";
}

// With every row selected, the search's first row found is selected alone
// in one change of the selection, not one change per row unselected (with
// a large list and a screen reader, each change is work of its own).
TEST_F(FunctionListSearchTest, ALargeSelectionGivesWayToTheRowFoundInOneChange) {
  startFresh();
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view());
  gtk_tree_selection_select_all(selection);
  ASSERT_EQ(list_->selectedCount(), list_->count());
  int changes = 0;
  gulong counting = g_signal_connect_swapped(selection, "changed", G_CALLBACK(+[](int* count) {
                                               ++*count;
                                             }),
                                             &changes);
  typeIntoSearch("hide");
  EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == 206; }));
  g_signal_handler_disconnect(selection, counting);
  EXPECT_EQ(list_->selectedRows(), std::vector<int>{206});
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 1);
  EXPECT_LE(changes, 8) << "two changes a key typed at most";
}

// The best row first: a name equal to the text (case aside), else the first
// that begins with it, else the first that holds it; Down and Up then go
// through every row that holds it in list order. A default-versioned symbol
// is found by the name the list shows.
class BestMatchSearchTest : public FunctionListSearchTest {
 protected:
  std::vector<std::string> texts() const override {
    return {"gtk_main_iteration\n\nLong",       // 0
            "g_string_free_to_bytes\n\nLong",   // 1
            "gtk_main\n\nLong",                 // 2
            "xgtk_main_quit\n\nLong",           // 3
            std::string(*SymbolListing::decideRecord("FUNC", "11", "tve_resize@@TVE_2")) +
                "\n\nLong",                     // 4
            "g_free\n\nLong",                   // 5
            "gtk_main_quit\n\nLong"};           // 6
  }
};

TEST_F(BestMatchSearchTest, TypedTextSelectsTheBestRowFirst) {
  struct Case {
    const char* what;
    const char* typed;
    int selected;
    std::vector<std::pair<guint, int>> then;  // a key, the row selected after it
  } const cases[] = {
      {"equal, before a longer name", "gtk_main", 2, {{GDK_Down, 3}, {GDK_Down, 6}, {GDK_Up, 3}}},
      {"equal in another case", "GTK_MAIN", 2, {{GDK_Up, 0}, {GDK_Up, 0}}},
      {"equal, not the first that holds it", "g_free", 5, {{GDK_Up, 1}}},
      {"prefix", "gtk_main_q", 6, {{GDK_Up, 3}, {GDK_Down, 6}, {GDK_Down, 6}}},
      {"substring", "main_qu", 3, {{GDK_Down, 6}}},
      {"versioned: the name shown", "tve_resize", 4, {}},
      {"versioned: not its version", "TVE_2", -1, {}},
      {"none", "gtk_mainx", -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startFresh();
    typeIntoSearch(c.typed);
    EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == c.selected; }, 5000))
        << "selected " << list_->selectedIndex() << ", wanted " << c.selected;
    for (auto [key, selected] : c.then) {
      gui::typeKey(key);
      EXPECT_TRUE(gui::waitUntil([&] { return list_->selectedIndex() == selected; }, 5000))
          << "after key " << key << ": selected " << list_->selectedIndex() << ", wanted "
          << selected;
    }
  }
}

// libgtk-x11-2.0's own rows, where the first name that holds the text is
// often a longer one (gtk_main_iteration before gtk_main).
class RealRowsSearchTest : public FunctionListSearchTest {
 protected:
  std::vector<std::string> texts() const override {
    ListingReader reader(TOLVANE_GTK_LIBRARY, UINT64_MAX);
    std::vector<std::string> texts;
    for (const FunctionRow& row : reader.takeRows()) texts.push_back(row.name + "\n\nLong");
    return texts;
  }
};

TEST_F(RealRowsSearchTest, TheFunctionNamedAsTypedIsSelected) {
  ASSERT_GT(list_->count(), 3000);
  for (const char* typed : {"gtk_main", "gtk_init", "gtk_widget_show"}) {
    SCOPED_TRACE(typed);
    startFresh();
    typeIntoSearch(typed);
    EXPECT_TRUE(gui::waitUntil([&] {
      return list_->selectedIndex() >= 0 && list_->cellText(list_->selectedIndex(), 0) == typed;
    })) << "selected " << list_->cellText(list_->selectedIndex(), 0);
  }
}

// --- Many rows at once ---------------------------------------------------------

class ManyRowsTest : public FunctionListTest {
 protected:
  void SetUp() override {
    FunctionListTest::SetUp();
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) texts.push_back("f" + std::to_string(i) + "\n\nLong");
    list_->appendRows(texts);
    for (int row = 0; row < 10; ++row) {
      spots_[row] = gui::checkBoxSpot(*list_, row);
      ASSERT_GT(spots_[row].right, spots_[row].left) << "row " << row << " was never laid out";
    }
  }

  // A real click on the name of `row` (one of the rows shown whole, 0 to
  // 6), with `modifiers` held.
  void clickName(int row, GdkModifierType modifiers = GdkModifierType(0)) {
    gui::click(binWindow(), spots_[row].right + 30, spots_[row].middleY, 1, modifiers);
  }

  // The selection as the toolkit holds it, by its own walk.
  std::vector<int> toolkitSelection() const {
    std::vector<int> rows;
    GList* paths = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(list_->view()),
                                                        nullptr);
    for (GList* it = paths; it; it = it->next) {
      rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(it->data))[0]);
      gtk_tree_path_free(static_cast<GtkTreePath*>(it->data));
    }
    g_list_free(paths);
    return rows;
  }

  std::vector<int> ticked() const {
    std::vector<int> rows;
    for (int row = 0; row < list_->count(); ++row)
      if (list_->isTicked(row)) rows.push_back(row);
    return rows;
  }

  gui::CheckBoxSpot spots_[10];
};

// Shift+click, Ctrl+click, Shift+Down and Ctrl+A select as in any list of
// the toolkit; Space and Return tick every selected row, or untick them
// all when all are ticked. The list's count of the selection agrees with
// the toolkit's walk at every step.
TEST_F(ManyRowsTest, RangesAndSeveralRowsAreSelectedAndTickedTogether) {
  const GdkModifierType none = GdkModifierType(0);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> selected;
    std::vector<int> ticked;
  } const steps[] = {
      {"a click", [&] { clickName(1); }, {1}, {}},
      {"Shift+click", [&] { clickName(3, GDK_SHIFT_MASK); }, {1, 2, 3}, {}},
      {"Space", [] { gui::typeKey(GDK_space); }, {1, 2, 3}, {1, 2, 3}},
      {"Ctrl+click", [&] { clickName(6, GDK_CONTROL_MASK); }, {1, 2, 3, 6}, {1, 2, 3}},
      {"Space, one unticked", [] { gui::typeKey(GDK_space); }, {1, 2, 3, 6}, {1, 2, 3, 6}},
      {"Space, all ticked", [] { gui::typeKey(GDK_space); }, {1, 2, 3, 6}, {}},
      {"Ctrl+click a selected row", [&] { clickName(2, GDK_CONTROL_MASK); }, {1, 3, 6}, {}},
      {"Shift+Down", [] { gui::typeKey(GDK_Down, GDK_SHIFT_MASK); }, {2, 3}, {}},
      {"Return", [] { gui::typeKey(GDK_Return); }, {2, 3}, {2, 3}},
      {"Ctrl+A", [] { gui::typeKey(GDK_a, GDK_CONTROL_MASK); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3}},
      {"Space over every row", [] { gui::typeKey(GDK_space); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a click again", [&] { clickName(5, none); }, {5}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"Space on one row", [] { gui::typeKey(GDK_space); }, {5}, {0, 1, 2, 3, 4, 6, 7, 8, 9}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EventWait::pending().clear();
    step.act();
    EXPECT_TRUE(gui::waitUntil([&] {
      return list_->selectedRows() == step.selected && ticked() == step.ticked;
    })) << "selected " << testing::PrintToString(list_->selectedRows()) << ", ticked "
        << testing::PrintToString(ticked());
    EXPECT_EQ(toolkitSelection(), list_->selectedRows());
    EXPECT_EQ(list_->selectedCount(), static_cast<int>(step.selected.size()));
    EXPECT_EQ(list_->selectedIndex(), step.selected.front());
    for (int row = 0; row < 10; ++row) {
      bool selected = std::count(step.selected.begin(), step.selected.end(), row) > 0;
      EXPECT_EQ(list_->rowState(row) & FunctionList::kSelected, selected ? 1 : 0) << row;
    }
    EXPECT_TRUE(listEventPending()) << "each change is an event of the list";
  }
}

// Moving the cursor alone (Ctrl+Down, Ctrl+Up) leaves the selection as it
// is, and the list's own count of it agrees with the toolkit's.
TEST_F(ManyRowsTest, MovingTheCursorAloneKeepsTheSelection) {
  clickName(5);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedRows() == std::vector<int>{5}; }));
  for (guint key : {GDK_Down, GDK_Down, GDK_Up}) {
    gui::typeKey(key, GDK_CONTROL_MASK);
    gui::waitUntil([&] { return !gtk_events_pending(); }, 1000);
    EventWait::processPending();
    EXPECT_EQ(toolkitSelection(), std::vector<int>{5});
    EXPECT_EQ(list_->selectedRows(), std::vector<int>{5});
    EXPECT_EQ(list_->selectedCount(), 1);
  }
}

// A click on a check box flips that row's tick alone, also when it lies in
// a selection of several rows.
TEST_F(ManyRowsTest, AClickOnATickBoxInASelectionFlipsOnlyItsOwnRow) {
  clickName(1);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedRows() == std::vector<int>{1}; }));
  clickName(4, GDK_SHIFT_MASK);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->selectedCount() == 4; }));
  for (int row : {2, 4}) {
    gui::click(binWindow(), (spots_[row].left + spots_[row].right) / 2, spots_[row].middleY);
    EXPECT_TRUE(gui::waitUntil([&] { return list_->isTicked(row); })) << "row " << row;
    EventWait::processPending();
    EXPECT_EQ(ticked(), (row == 2 ? std::vector<int>{2} : std::vector<int>{2, 4}));
    EXPECT_EQ(toolkitSelection(), list_->selectedRows());
  }
}

}  // namespace

namespace {

// The view lives on in its window after the list is gone: it keeps no rows
// that it would draw from the list's freed ones (or that its accessible
// table would report one by one as the view takes its columns down).
TEST_F(FunctionListTest, TheViewKeepsNoRowsOnceTheListIsGone) {
  list_->appendRows({"one\n\nLong", "two\n\nLong"});
  GtkTreeView* view = list_->view();
  ASSERT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(view), nullptr), 2);
  list_.reset();
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  EXPECT_TRUE(model == nullptr || gtk_tree_model_iter_n_children(model, nullptr) == 0);
  // Drawing the view now reads nothing of the list.
  gtk_widget_queue_draw(GTK_WIDGET(view));
  gdk_window_process_all_updates();
}

}  // namespace
