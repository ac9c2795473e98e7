// The function list's accessible, with the toolkit's accessibility module
// loaded into the test (GTK_MODULES=gail, set by CMake): it answers as the
// toolkit's own accessible for tree views answers on the same view, and it
// hands out cells and counts children without asking the model about every
// row.
#include "app/event_wait.hpp"
#include "app/function_list.hpp"
#include "support/gui_helpers.hpp"
#include "util/unique.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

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
// and the name of column 0), in one line.
std::string describe(AtkObject* cell) {
  if (!cell) return "none";
  std::string text = std::string(atk_role_get_name(atk_object_get_role(cell))) + " '" +
                     (atk_object_get_name(cell) ? atk_object_get_name(cell) : "") + "' #" +
                     std::to_string(atk_object_get_index_in_parent(cell));
  GObjectPtr<AtkStateSet> states(atk_object_ref_state_set(cell));
  for (AtkStateType state : {ATK_STATE_CHECKED, ATK_STATE_SELECTED, ATK_STATE_SHOWING,
                             ATK_STATE_VISIBLE, ATK_STATE_FOCUSED, ATK_STATE_DEFUNCT})
    if (atk_state_set_contains_state(states.get(), state))
      text += std::string(" ") + atk_state_type_get_name(state);
  int parts = atk_object_get_n_accessible_children(cell);
  for (int i = 0; i < parts; ++i) {
    AtkPtr part(atk_object_ref_accessible_child(cell, i));
    text += " [" + describe(part.get()) + "]";
  }
  return text;
}

class ListViewTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "list view test");
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    list_ = FunctionList::create(GTK_FIXED(fixed), 5, 5, 490, 250, "Function", 180);
    list_->addColumn(1, "Parameter(s)", 190);
    list_->addColumn(2, "Return-Type", 105);
    std::vector<std::string> texts;
    for (int i = 0; i < kRows; ++i) texts.push_back("f" + std::to_string(i) + "\n(int)\nLong");
    list_->appendRows(texts);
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
              std::to_string(index) + ": " + describe(at.get()) + " | " + describe(byIndex.get());
    }
    AtkPtr beyond(atk_object_ref_accessible_child(table, atk_object_get_n_accessible_children(table)));
    text += "\nbeyond the last: " + describe(beyond.get());
    return text;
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

}  // namespace
