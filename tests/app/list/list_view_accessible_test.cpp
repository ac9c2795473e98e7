// The function list's accessible, with the toolkit's accessibility module
// loaded into the test (GTK_MODULES=gail, set by CMake): it answers as the
// toolkit's own accessible for tree views answers on the same view, and it
// hands out cells and counts children without asking the model about every
// row.
#include "app/event_wait.hpp"
#include "app/list/function_list.hpp"
#include "support/gui_helpers.hpp"
#include "util/unique.hpp"

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
int hasChildCalls = 0;
}  // namespace

// Every question "has this row rows below it?" put to a model, counted: the
// toolkit's accessible table puts it once for each row when it walks them
// all. The test program exports it, so the toolkit's module calls this one.
extern "C" gboolean gtk_tree_model_iter_has_child(GtkTreeModel* model, GtkTreeIter* iter) {
  using Real = gboolean (*)(GtkTreeModel*, GtkTreeIter*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "gtk_tree_model_iter_has_child"));
  ++hasChildCalls;
  return real(model, iter);
}

namespace {

constexpr int kRows = 20000;

using AtkPtr = GObjectPtr<AtkObject>;

// What an accessible cell says of itself, and of its parts (the check box
// and the name of column 0), in one line: among it, whether it names
// `parent` (its table, or the cell it is a part of) as its parent.
std::string describe(AtkObject* cell, AtkObject* parent) {
  if (!cell) return "none";
  std::string text = std::string(atk_role_get_name(atk_object_get_role(cell))) + " '" +
                     (atk_object_get_name(cell) ? atk_object_get_name(cell) : "") + "' #" +
                     std::to_string(atk_object_get_index_in_parent(cell)) +
                     (atk_object_get_parent(cell) == parent ? " of its parent" : " of another");
  GObjectPtr<AtkStateSet> states(atk_object_ref_state_set(cell));
  for (AtkStateType state : {ATK_STATE_CHECKED, ATK_STATE_SELECTED, ATK_STATE_SHOWING,
                             ATK_STATE_VISIBLE, ATK_STATE_FOCUSED, ATK_STATE_DEFUNCT})
    if (atk_state_set_contains_state(states.get(), state))
      text += std::string(" ") + atk_state_type_get_name(state);
  if (ATK_IS_ACTION(cell))
    for (int i = 0; i < atk_action_get_n_actions(ATK_ACTION(cell)); ++i)
      text += std::string(" (") + atk_action_get_name(ATK_ACTION(cell), i) + ")";
  int parts = atk_object_get_n_accessible_children(cell);
  for (int i = 0; i < parts; ++i) {
    AtkPtr part(atk_object_ref_accessible_child(cell, i));
    text += " [" + describe(part.get(), cell) + "]";
  }
  return text;
}

std::string orNone(const gchar* text) { return text ? std::string("'") + text + "'" : "none"; }

class ListViewTest : public testing::Test {
 protected:
  void SetUp() override { show(kRows); }

  // The list in a window on the screen, with `rows` rows: row i is named
  // "f<i>" and takes "p<i>.l".
  void show(int rows) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "list view test");
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    list_ = FunctionList::create(GTK_FIXED(fixed), 5, 5, 490, 250, "Function", 180);
    list_->addColumn(1, "Parameter(s)", 190);
    list_->addColumn(2, "Return-Type", 105);
    std::vector<FunctionRow> made;
    made.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      std::string row = std::to_string(i);
      made.push_back({false, "f" + row, "p" + row + ".l", "Long"});
    }
    list_->appendPlainRows(std::move(made));
    gtk_widget_set_size_request(window_, 500, 260);
    gtk_widget_show_all(window_);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::isOnScreen(window_); }));
    ours_ = gtk_widget_get_accessible(GTK_WIDGET(list_->view()));
    // The toolkit's own accessible for tree views, made for the same view.
    AtkObjectFactory* factory =
        atk_registry_get_factory(atk_get_default_registry(), GTK_TYPE_TREE_VIEW);
    theirs_.reset(atk_object_factory_create_accessible(factory, G_OBJECT(list_->view())));
  }
  // The toolkit's accessible listens to the view until the view goes, so
  // it goes last.
  void TearDown() override {
    list_.reset();
    gtk_widget_destroy(window_);
    EventWait::processPending();
    EventWait::pending().clear();
    theirs_.reset();
  }

  // What a table says of its size and of the cells in `cells` (row, column),
  // handed out both by index and by row and column.
  static std::string answers(AtkObject* table, const std::vector<std::pair<int, int>>& cells) {
    AtkTable* asTable = ATK_TABLE(table);
    std::string text = "children " + std::to_string(atk_object_get_n_accessible_children(table)) +
                       ", rows " + std::to_string(atk_table_get_n_rows(asTable)) + ", columns " +
                       std::to_string(atk_table_get_n_columns(asTable));
    gint* selected = nullptr;
    int count = atk_table_get_selected_rows(asTable, &selected);
    for (int i = 0; i < count; ++i) text += ", selected " + std::to_string(selected[i]);
    g_free(selected);
    for (auto [row, column] : cells) {
      AtkPtr at(atk_table_ref_at(asTable, row, column));
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // what AT-SPI's getIndexAt asks
      int index = atk_table_get_index_at(asTable, row, column);
      G_GNUC_END_IGNORE_DEPRECATIONS
      AtkPtr byIndex(index >= 0 ? atk_object_ref_accessible_child(table, index) : nullptr);
      text += "\n(" + std::to_string(row) + ", " + std::to_string(column) + ") index " +
              std::to_string(index) + ": " + describe(at.get(), table) + " | " +
              describe(byIndex.get(), table);
      // Rows past the end are left out: the toolkit reads them off an
      // iterator that its walk has run past the last row.
      if (row < atk_table_get_n_rows(asTable))
        text += " | selected " + std::to_string(atk_table_is_row_selected(asTable, row)) +
                std::to_string(atk_table_is_selected(asTable, row, column)) +
                std::to_string(atk_selection_is_child_selected(ATK_SELECTION(table), index)) +
                ", description " + orNone(atk_table_get_row_description(asTable, row)) +
                ", header " + describe(atk_table_get_row_header(asTable, row), table);
    }
    text += "\nselected cells " +
            std::to_string(atk_selection_get_selection_count(ATK_SELECTION(table)));
    AtkPtr beyond(atk_object_ref_accessible_child(table, atk_object_get_n_accessible_children(table)));
    text += "\nbeyond the last: " + describe(beyond.get(), table);
    return text;
  }

  // The cell that the list's accessible hands out for the middle of the
  // shown cell at `row` and `column`, as mouse review asks for it;
  // `modelAsked`, if given, counts the model's answers to that question.
  // The point is taken from where the window is on the screen and asked
  // again until the answer is the cell of that row and column, as the
  // window manager may still be placing the window; after the wait's
  // timeout, the last answer (another cell, or nullptr).
  AtkPtr refAtPoint(int row, int column, int* modelAsked = nullptr) {
    GtkTreeView* view = list_->view();
    AtkPtr cell;
    gui::waitUntil([&] {
      GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
      GdkRectangle area;
      gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, column), &area);
      gtk_tree_path_free(path);
      gint x = 0, y = 0;
      gtk_tree_view_convert_bin_window_to_widget_coords(view, area.x + area.width / 2,
                                                        area.y + area.height / 2, &x, &y);
      gint left = 0, top = 0;
      atk_component_get_extents(ATK_COMPONENT(ours_), &left, &top, nullptr, nullptr,
                                ATK_XY_WINDOW);
      hasChildCalls = 0;
      cell.reset(atk_component_ref_accessible_at_point(ATK_COMPONENT(ours_), left + x, top + y,
                                                       ATK_XY_WINDOW));
      if (modelAsked) *modelAsked = hasChildCalls;
      return cell && atk_object_get_index_in_parent(cell.get()) == (row + 1) * 3 + column;
    });
    return cell;
  }

  GtkWidget* window_ = nullptr;
  std::unique_ptr<FunctionList> list_;
  AtkObject* ours_ = nullptr;  // the view's own
  AtkPtr theirs_;
};

TEST_F(ListViewTest, TheAccessibleIsDerivedFromTheToolkitsOwnForTreeViews) {
  ASSERT_TRUE(theirs_);
  EXPECT_NE(G_OBJECT_TYPE(ours_), G_OBJECT_TYPE(theirs_.get()));
  EXPECT_TRUE(g_type_is_a(G_OBJECT_TYPE(ours_), G_OBJECT_TYPE(theirs_.get())));
  EXPECT_EQ(atk_object_get_role(ours_), ATK_ROLE_TABLE);
  // A plain tree view still gets the toolkit's own.
  GtkWidget* plain = gtk_tree_view_new();
  g_object_ref_sink(plain);
  EXPECT_EQ(G_OBJECT_TYPE(gtk_widget_get_accessible(plain)), G_OBJECT_TYPE(theirs_.get()));
  gtk_widget_destroy(plain);
  g_object_unref(plain);
}

TEST_F(ListViewTest, AnswersAsTheToolkitsOwnAccessibleAsTheListChanges) {
  const std::vector<std::pair<int, int>> cells = {
      {0, 0}, {0, 1}, {0, 2}, {1, 0}, {3, 2}, {kRows - 1, 0}, {kRows - 1, 2}, {kRows, 0}};
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    std::string expected = answers(theirs_.get(), cells);
    EXPECT_EQ(answers(ours_, cells), expected);
    EXPECT_NE(expected.find("children " + std::to_string((list_->count() + 1) * 3)),
              std::string::npos)
        << expected;
  };
  same("after the rows were added");

  gui::selectRow(*list_, 3);
  list_->setCellText(3, 2, "Double");
  same("with row 3 selected and changed");

  list_->appendRow("added\n(void)\nLong");
  same("after one row more");

  list_->clear();
  same("when empty");
}

// A batch of rows' texts reaches the accessible's cells, those handed out
// before it included, as a change of each row alone does; a row it does not
// name keeps its texts.
TEST_F(ListViewTest, CellsGiveTheTextsOfABatchOfChanges) {
  AtkTable* table = ATK_TABLE(ours_);
  auto name = [](AtkObject* cell) {
    const gchar* text = cell ? atk_object_get_name(cell) : nullptr;
    return std::string(text ? text : "(none)");
  };
  AtkPtr heldParameters(atk_table_ref_at(table, 3, 1));
  AtkPtr heldType(atk_table_ref_at(table, 3, 2));
  ASSERT_EQ(name(heldParameters.get()), "p3.l");
  ASSERT_EQ(name(heldType.get()), "Long");

  std::vector<RowChange> changes;
  for (int row = 0; row < 600; ++row)
    changes.push_back({row, "q" + std::to_string(row) + ".d", "Double"});
  list_->setRowTexts(changes);

  EXPECT_EQ(name(heldParameters.get()), "q3.d");
  EXPECT_EQ(name(heldType.get()), "Double");
  AtkPtr fresh(atk_table_ref_at(table, 599, 1));
  EXPECT_EQ(name(fresh.get()), "q599.d");
  AtkPtr untouched(atk_table_ref_at(table, 600, 1));
  EXPECT_EQ(name(untouched.get()), "p600.l");
}

// Selecting and unselecting rows through the table, and giving a row a
// description and a header, do to the list and answer as through the
// toolkit's own accessible, from the same selection each time.
TEST_F(ListViewTest, ChangesTheSelectionAndTakesRowNotesAsTheToolkitsOwn) {
  struct Step {
    const char* what;
    std::function<int(AtkTable*)> change;  // its answer
  } const steps[] = {
      {"select row 2", [](AtkTable* t) { return atk_table_add_row_selection(t, 2); }},
      {"select the last row",
       [](AtkTable* t) { return atk_table_add_row_selection(t, kRows - 1); }},
      {"select past the last row",
       [](AtkTable* t) { return atk_table_add_row_selection(t, kRows); }},
      {"unselect row 3", [](AtkTable* t) { return atk_table_remove_row_selection(t, 3); }},
      {"unselect row 4, not selected",
       [](AtkTable* t) { return atk_table_remove_row_selection(t, 4); }},
  };
  const std::vector<std::pair<int, int>> cells = {{2, 0}, {3, 1}, {4, 2}, {kRows - 1, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    std::string outcome[2];
    AtkObject* tables[2] = {theirs_.get(), ours_};
    for (int which = 0; which < 2; ++which) {
      gui::selectRow(*list_, 3);
      int answer = step.change(ATK_TABLE(tables[which]));
      outcome[which] = "answer " + std::to_string(answer) + ", list's selection " +
                       std::to_string(list_->selectedIndex()) + "\n" +
                       answers(tables[which], cells);
    }
    EXPECT_EQ(outcome[1], outcome[0]);

    // The selection's cells, which the toolkit's own hands out only by
    // leaking its list of selected rows each time: the selected rows'
    // cells in turn, row by row, then none.
    AtkSelection* selection = ATK_SELECTION(ours_);
    const std::vector<int> rows = list_->selectedRows();
    const int cellCount = static_cast<int>(rows.size()) * 3;
    EXPECT_EQ(atk_selection_get_selection_count(selection), cellCount);
    for (int i = 0; i <= cellCount; ++i) {
      AtkPtr cell(atk_selection_ref_selection(selection, i));
      AtkPtr expected(i < cellCount ? atk_table_ref_at(ATK_TABLE(ours_), rows[i / 3], i % 3)
                                    : nullptr);
      EXPECT_EQ(cell.get(), expected.get()) << "selected cell " << i;
    }
  }

  // Each accessible keeps the notes given to it, a row's header being a
  // cell of its own.
  AtkPtr header;
  for (AtkObject* table : {theirs_.get(), ours_}) {
    header.reset(atk_table_ref_at(ATK_TABLE(table), 0, 0));
    atk_table_set_row_description(ATK_TABLE(table), 1, "the second");
    atk_table_set_row_header(ATK_TABLE(table), 2, header.get());
  }
  EXPECT_EQ(answers(ours_, cells), answers(theirs_.get(), cells));
  EXPECT_EQ(orNone(atk_table_get_row_description(ATK_TABLE(ours_), 1)), "'the second'");
  EXPECT_EQ(atk_table_get_row_header(ATK_TABLE(ours_), 2), header.get());
}

TEST_F(ListViewTest, HandsOutCellsWithoutAskingAboutEveryRow) {
  AtkTable* table = ATK_TABLE(ours_);
  hasChildCalls = 0;
  AtkPtr cell(atk_table_ref_at(table, 2, 1));
  AtkPtr far(atk_table_ref_at(table, kRows - 1, 0));
  AtkPtr child(atk_object_ref_accessible_child(ours_, 3 * 100 + 2));
  atk_object_get_n_accessible_children(ours_);
  EXPECT_LT(hasChildCalls, 100);

  // The count seen through the toolkit's own accessible asks about every
  // row: the probe sees the walk.
  hasChildCalls = 0;
  atk_object_get_n_accessible_children(theirs_.get());
  EXPECT_GE(hasChildCalls, kRows);
}

// Tells whether an object has been freed, without holding it.
class Freed {
 public:
  explicit Freed(AtkObject* object) : object_(object) {
    g_object_add_weak_pointer(G_OBJECT(object_), reinterpret_cast<gpointer*>(&object_));
  }
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;
  ~Freed() {
    if (object_)
      g_object_remove_weak_pointer(G_OBJECT(object_), reinterpret_cast<gpointer*>(&object_));
  }
  explicit operator bool() const { return object_ == nullptr; }

 private:
  AtkObject* object_;
};

// A cell of the first column is a container of two parts, the tick and the
// name. Whatever is kept of it after it was read, the cell and its parts
// answer as the toolkit's own while anything of them is held, the tick's
// action reaches its row, and once nothing is held all three are freed: the
// toolkit's cell cache, searched for every cell handed out, keeps only what
// is held.
TEST_F(ListViewTest, FreesAFirstColumnCellAndItsPartsOnceNothingHoldsThem) {
  enum { kCell, kTick, kName };
  const struct {
    const char* what;
    std::vector<int> kept;  // dropped in this order
  } cases[] = {
      {"nothing kept", {}},
      {"the cell kept", {kCell}},
      {"the tick kept", {kTick}},
      {"the name kept", {kName}},
      {"the tick, then the name kept", {kTick, kName}},
      {"the name, then the cell kept", {kName, kCell}},
  };
  constexpr int kRow = 7;
  AtkTable* table = ATK_TABLE(ours_);
  // The tick's action toggles the check box renderer of its row, which
  // ticks or unticks the row as the keyboard does.
  using Paths = std::vector<std::string>;
  auto* toggled = new Paths;  // the handler's, freed with it
  GList* renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(list_->column(0)));
  g_signal_connect_data(
      renderers->data, "toggled",
      G_CALLBACK(+[](GtkCellRendererToggle*, gchar* path, gpointer seen) {
        static_cast<Paths*>(seen)->push_back(path);
      }),
      toggled, [](gpointer seen, GClosure*) { delete static_cast<Paths*>(seen); },
      GConnectFlags(0));
  g_list_free(renderers);
  AtkPtr theirs(atk_table_ref_at(ATK_TABLE(theirs_.get()), kRow, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AtkPtr read[3];
    read[kCell].reset(atk_table_ref_at(table, kRow, 0));
    ASSERT_TRUE(read[kCell]);
    read[kTick].reset(atk_object_ref_accessible_child(read[kCell].get(), 0));
    read[kName].reset(atk_object_ref_accessible_child(read[kCell].get(), 1));
    AtkObject* cell = read[kCell].get();
    AtkObject* tick = read[kTick].get();
    Freed freed[3] = {Freed(cell), Freed(tick), Freed(read[kName].get())};
    std::vector<AtkPtr> held;
    for (int kept : c.kept) held.push_back(std::move(read[kept]));
    for (AtkPtr& dropped : read) dropped.reset();

    for (size_t left = held.size(); left > 0; --left) {
      SCOPED_TRACE(testing::Message() << left << " held");
      ASSERT_FALSE(freed[kCell] || freed[kTick] || freed[kName]);
      AtkPtr again(atk_table_ref_at(table, kRow, 0));
      EXPECT_EQ(again.get(), cell);
      EXPECT_EQ(describe(cell, ours_), describe(theirs.get(), theirs_.get()));
      if (held.front().get() == tick) {
        // Twice, so that the row ends unticked as the toolkit's own list is.
        for (bool ticked : {true, false}) {
          toggled->clear();
          ASSERT_TRUE(atk_action_do_action(ATK_ACTION(tick), 0));
          EXPECT_TRUE(gui::waitUntil([&] { return !toggled->empty(); }));
          EXPECT_EQ(*toggled, Paths{std::to_string(kRow)});
          EXPECT_EQ(list_->isTicked(kRow), ticked);
        }
      }
      held.erase(held.begin());
    }
    EXPECT_TRUE(freed[kCell] && freed[kTick] && freed[kName]);
  }
}

// Mouse review asks for the cell under the pointer: it comes with the same
// care as a cell asked for by row and column, for a container cell and a
// plain one. It is the cell shown there, found without asking about every
// row, and once nothing holds it or its parts they are freed.
TEST_F(ListViewTest, HandsOutTheCellAtAPointAsTheCellAtItsRowAndColumn) {
  const struct {
    int row, column;
  } cases[] = {{3, 0}, {5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.column);
    int modelAsked = 0;
    AtkPtr cell(refAtPoint(c.row, c.column, &modelAsked));
    ASSERT_TRUE(cell);
    EXPECT_LT(modelAsked, 100);
    AtkPtr theirs(atk_table_ref_at(ATK_TABLE(theirs_.get()), c.row, c.column));
    EXPECT_EQ(describe(cell.get(), ours_), describe(theirs.get(), theirs_.get()));

    std::vector<std::unique_ptr<Freed>> freed;
    freed.push_back(std::make_unique<Freed>(cell.get()));
    for (int i = 0, n = atk_object_get_n_accessible_children(cell.get()); i < n; ++i) {
      AtkPtr part(atk_object_ref_accessible_child(cell.get(), i));
      freed.push_back(std::make_unique<Freed>(part.get()));
    }
    cell.reset();
    for (std::size_t i = 0; i < freed.size(); ++i) EXPECT_TRUE(*freed[i]) << "object " << i;
  }
}

// A list of a million rows, two of them ticked with real clicks, read at
// rows past the 65,536th and in any order. The toolkit's own accessible
// finds such rows by a recursion one frame deep per row before them, which
// overflows the stack: only the list's own is asked here.
class DeepListViewTest : public ListViewTest {
 protected:
  static constexpr int kDeepRows = 1000000;

  void SetUp() override {
    show(kDeepRows);
    for (int row : {65536, kDeepRows - 1}) tickByClick(row);
  }

  void tickByClick(int row) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_scroll_to_cell(list_->view(), path, nullptr, TRUE, 0.5, 0);
    GdkWindow* bin = gtk_tree_view_get_bin_window(list_->view());
    ASSERT_TRUE(gui::waitUntil([&] {
      GdkRectangle cell;
      gtk_tree_view_get_cell_area(list_->view(), path, list_->column(0), &cell);
      return cell.height > 0 && cell.y >= 0 && cell.y + cell.height <= gdk_window_get_height(bin);
    }));
    gtk_tree_path_free(path);
    gui::CheckBoxSpot spot = gui::checkBoxSpot(*list_, row);
    gui::click(bin, (spot.left + spot.right) / 2, spot.middleY);
    ASSERT_TRUE(gui::waitUntil([&] { return list_->isTicked(row); })) << "row " << row;
  }

  // One row as a screen reader reads it (tests/app/list/read_cells.py prints the
  // same): its tick, its three texts and the cells' places in the table.
  static std::string expectedRow(int row) {
    std::string n = std::to_string(row);
    bool ticked = row == 65536 || row == kDeepRows - 1;
    return n + (ticked ? " ticked" : " unticked") + " f" + n + " p" + n + ".l Long @" +
           std::to_string((row + 1) * 3) + "," + std::to_string((row + 1) * 3 + 1) + "," +
           std::to_string((row + 1) * 3 + 2);
  }

  std::string readRow(int row) {
    AtkPtr cells[3];
    for (int column = 0; column < 3; ++column)
      cells[column].reset(atk_table_ref_at(ATK_TABLE(ours_), row, column));
    if (!cells[0] || !cells[1] || !cells[2]) return "no cell";
    AtkPtr toggle(atk_object_ref_accessible_child(cells[0].get(), 0));
    AtkPtr name(atk_object_ref_accessible_child(cells[0].get(), 1));
    GObjectPtr<AtkStateSet> states(atk_object_ref_state_set(toggle.get()));
    bool ticked = atk_state_set_contains_state(states.get(), ATK_STATE_CHECKED);
    return std::to_string(row) + (ticked ? " ticked " : " unticked ") +
           atk_object_get_name(name.get()) + " " + atk_object_get_name(cells[1].get()) + " " +
           atk_object_get_name(cells[2].get()) + " @" +
           std::to_string(atk_object_get_index_in_parent(cells[0].get())) + "," +
           std::to_string(atk_object_get_index_in_parent(cells[1].get())) + "," +
           std::to_string(atk_object_get_index_in_parent(cells[2].get()));
  }

  // What `script` prints when run with this process's id and `rows`: it
  // reads this process through the bridge while the main loop serves it.
  std::string readThroughBridge(const char* script, const std::vector<std::string>& rows) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-B", script, std::to_string(getpid())};
    argv.insert(argv.end(), rows.begin(), rows.end());
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    GPid pid = 0;
    gint out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                  nullptr, nullptr, &pid, nullptr, &out, nullptr, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return "not started";
    }
    UniqueFd output(out);
    int status = -1;
    bool ended = gui::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120000);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    g_spawn_close_pid(pid);
    EXPECT_TRUE(ended) << "the reader did not end";
    std::string printed;
    char chunk[4096];
    for (ssize_t n; (n = read(output.get(), chunk, sizeof chunk)) > 0;) printed.append(chunk, n);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return printed;
  }

  const std::vector<std::vector<int>> orders_ = {
      {500000, 0, kDeepRows - 1, 65536, 65535},
      {kDeepRows - 1, 500000, 65536, 65535, 0},
  };
};

TEST_F(DeepListViewTest, ReadsEveryCellAndAnswersForEveryRowInAnyOrder) {
  // The last row, shown since it was ticked, under the pointer too.
  AtkPtr under(refAtPoint(kDeepRows - 1, 1));
  AtkPtr last(atk_table_ref_at(ATK_TABLE(ours_), kDeepRows - 1, 1));
  ASSERT_TRUE(under);
  EXPECT_EQ(under.get(), last.get());

  for (const auto& order : orders_)
    for (int row : order) EXPECT_EQ(readRow(row), expectedRow(row));

  AtkTable* table = ATK_TABLE(ours_);
  AtkSelection* selection = ATK_SELECTION(ours_);
  for (int row : orders_[0]) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    const int index = (row + 1) * 3 + 1;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    EXPECT_EQ(atk_table_get_index_at(table, row, 1), index);
    G_GNUC_END_IGNORE_DEPRECATIONS
    AtkPtr at(atk_table_ref_at(table, row, 1));
    AtkPtr byIndex(atk_object_ref_accessible_child(ours_, index));
    EXPECT_EQ(at.get(), byIndex.get());
    EXPECT_EQ(atk_table_get_row_description(table, row), nullptr);
    EXPECT_EQ(atk_table_get_row_header(table, row), nullptr);

    EXPECT_TRUE(atk_table_add_row_selection(table, row));
    EXPECT_EQ(list_->selectedIndex(), row);
    EXPECT_TRUE(atk_table_is_row_selected(table, row));
    EXPECT_TRUE(atk_table_is_selected(table, row, 2));
    EXPECT_TRUE(atk_selection_is_child_selected(selection, index));
    AtkPtr selected(atk_selection_ref_selection(selection, 1));
    EXPECT_EQ(selected.get(), at.get());
    EXPECT_TRUE(atk_table_remove_row_selection(table, row));
    EXPECT_EQ(list_->selectedIndex(), -1);
    EXPECT_FALSE(atk_table_is_row_selected(table, row));
  }
  AtkPtr beyond(atk_table_ref_at(table, kDeepRows, 0));
  EXPECT_EQ(beyond.get(), nullptr);
}

// With the bridge loaded, as a screen reader finds the program: another
// process reads the rows through AT-SPI while this one serves it. Runs
// under the bridge's own test entry (list_view_accessible_bridge_test).
TEST_F(DeepListViewTest, ReadsEveryCellThroughTheBridge) {
  const char* modules = g_getenv("GTK_MODULES");
  if (!modules || !strstr(modules, "atk-bridge") || g_getenv("NO_AT_BRIDGE"))
    GTEST_SKIP() << "the accessibility bridge is not loaded here";

  std::vector<std::string> rows;
  std::string expected;
  for (const auto& order : orders_)
    for (int row : order) {
      rows.push_back(std::to_string(row));
      expected += expectedRow(row) + "\n";
    }
  EXPECT_EQ(readThroughBridge(TOLVANE_READ_CELLS, rows), expected);
}

// Several rows selected, a range and one far below, and ticked with one
// Space: another process reads the count of selected rows, each row's
// selection and tick through AT-SPI.
TEST_F(DeepListViewTest, ReportsSeveralSelectedRowsAndTheirTicksThroughTheBridge) {
  const char* modules = g_getenv("GTK_MODULES");
  if (!modules || !strstr(modules, "atk-bridge") || g_getenv("NO_AT_BRIDGE"))
    GTEST_SKIP() << "the accessibility bridge is not loaded here";
  GtkTreeSelection* selection = gtk_tree_view_get_selection(list_->view());
  GtkTreePath* first = gtk_tree_path_new_from_indices(65535, -1);
  GtkTreePath* last = gtk_tree_path_new_from_indices(65539, -1);
  GtkTreePath* far = gtk_tree_path_new_from_indices(kDeepRows - 2, -1);
  gtk_tree_view_set_cursor(list_->view(), first, nullptr, FALSE);
  gtk_tree_selection_select_range(selection, first, last);
  gtk_tree_selection_select_path(selection, far);
  for (GtkTreePath* path : {first, last, far}) gtk_tree_path_free(path);
  gtk_widget_grab_focus(GTK_WIDGET(list_->view()));
  ASSERT_TRUE(gui::waitUntil([&] {
    return gtk_widget_has_focus(GTK_WIDGET(list_->view())) &&
           gtk_window_is_active(GTK_WINDOW(window_));
  }));
  ASSERT_EQ(list_->selectedCount(), 6);
  gui::typeKey(GDK_space);
  ASSERT_TRUE(gui::waitUntil([&] { return list_->isTicked(65535) && list_->isTicked(kDeepRows - 2); }));

  const std::vector<std::string> rows = {"65534", "65535", "65536", "65539", "65540",
                                         std::to_string(kDeepRows - 2),
                                         std::to_string(kDeepRows - 1)};
  const std::string expected =
      "selected rows 6\n"
      "65534 unselected shown-unselected unticked\n"
      "65535 selected shown-selected ticked\n"
      "65536 selected shown-selected ticked\n"
      "65539 selected shown-selected ticked\n"
      "65540 unselected shown-unselected unticked\n" +
      std::to_string(kDeepRows - 2) + " selected shown-selected ticked\n" +
      std::to_string(kDeepRows - 1) + " unselected shown-unselected ticked\n";
  EXPECT_EQ(readThroughBridge(TOLVANE_READ_SELECTION, rows), expected);
}

}  // namespace
