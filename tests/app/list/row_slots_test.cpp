// The flat model behind the function list: the walks a view and its
// accessible table make over it, and the signal that announces a new row.
#include "app/list/row_slots.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ModelUnref {
  void operator()(GtkTreeModel* model) const { g_object_unref(model); }
};
using ModelPtr = std::unique_ptr<GtkTreeModel, ModelUnref>;

// The rows reached by walking from the first with iter_next, as indices.
std::vector<int> walk(GtkTreeModel* model) {
  std::vector<int> rows;
  GtkTreeIter iter;
  for (bool more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter))
    rows.push_back(RowSlots::index(&iter));
  return rows;
}

TEST(RowSlotsTest, AFlatListOfItsCountWalkedAndAddressedLikeAStore) {
  for (int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    ModelPtr model(RowSlots::create(count));
    GtkTreeModel* m = model.get();
    EXPECT_EQ(RowSlots::count(m), count);
    EXPECT_EQ(gtk_tree_model_iter_n_children(m, nullptr), count);
    std::vector<int> expected;
    for (int i = 0; i < count; ++i) expected.push_back(i);
    EXPECT_EQ(walk(m), expected);
    EXPECT_TRUE(gtk_tree_model_get_flags(m) & GTK_TREE_MODEL_LIST_ONLY);

    GtkTreeIter iter;
    for (int row : {-1, count, count + 1})
      EXPECT_FALSE(gtk_tree_model_iter_nth_child(m, &iter, nullptr, row)) << row;
    if (count == 0) continue;

    // The last row: its path, and no children, parent or next row.
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(m, &iter, nullptr, count - 1));
    GtkTreePath* path = gtk_tree_model_get_path(m, &iter);
    EXPECT_EQ(gtk_tree_path_get_depth(path), 1);
    EXPECT_EQ(gtk_tree_path_get_indices(path)[0], count - 1);
    GtkTreeIter again;
    ASSERT_TRUE(gtk_tree_model_get_iter(m, &again, path));
    EXPECT_EQ(RowSlots::index(&again), count - 1);
    gtk_tree_path_free(path);
    GtkTreeIter other;
    EXPECT_FALSE(gtk_tree_model_iter_has_child(m, &iter));
    EXPECT_EQ(gtk_tree_model_iter_n_children(m, &iter), 0);
    EXPECT_FALSE(gtk_tree_model_iter_children(m, &other, &iter));
    EXPECT_FALSE(gtk_tree_model_iter_parent(m, &other, &iter));
    EXPECT_FALSE(gtk_tree_model_iter_next(m, &iter));

    // A path deeper than one level names no row.
    GtkTreePath* deep = gtk_tree_path_new_from_indices(0, 0, -1);
    EXPECT_FALSE(gtk_tree_model_get_iter(m, &other, deep));
    gtk_tree_path_free(deep);
  }
}

void onRowInserted(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, gpointer data) {
  auto* seen = static_cast<std::vector<std::pair<int, int>>*>(data);
  seen->emplace_back(gtk_tree_path_get_indices(path)[0], RowSlots::index(iter));
}

TEST(RowSlotsTest, AppendAddsARowAtTheEndAndAnnouncesIt) {
  ModelPtr model(RowSlots::create(2));
  std::vector<std::pair<int, int>> seen;  // (path index, iterator index)
  g_signal_connect(model.get(), "row-inserted", G_CALLBACK(onRowInserted), &seen);
  RowSlots::append(model.get());
  RowSlots::append(model.get());
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}}));
  EXPECT_EQ(RowSlots::count(model.get()), 4);
  EXPECT_EQ(walk(model.get()), (std::vector<int>{0, 1, 2, 3}));
}

// What a model answers about its top level: the number of rows, whether
// iter_children finds a first row, and the rows walked from get_iter_first.
std::string topLevel(GtkTreeModel* model) {
  GtkTreeIter first;
  std::string text = std::to_string(gtk_tree_model_iter_n_children(model, nullptr)) + " rows, " +
                     (gtk_tree_model_iter_children(model, &first, nullptr) ? "a" : "no") +
                     " first child, walked";
  for (int row : walk(model)) {
    text += ' ';  // not " " + std::to_string(row), which GCC 12 warns about wrongly
    text += std::to_string(row);
  }
  GtkTreeIter nth;
  if (gtk_tree_model_iter_nth_child(model, &nth, nullptr, 1))
    text += ", row 1 is " + std::to_string(RowSlots::index(&nth));
  return text;
}

TEST(RowSlotsTest, CountWithoutWalkHidesOnlyTheFirstChildOfTheTopWhileItLives) {
  ModelPtr model(RowSlots::create(3));
  GtkTreeModel* m = model.get();
  const std::string normal = "3 rows, a first child, walked 0 1 2, row 1 is 1";
  const std::string counting = "3 rows, no first child, walked 0 1 2, row 1 is 1";
  EXPECT_EQ(topLevel(m), normal);
  {
    RowSlots::CountWithoutWalk outer(m);
    EXPECT_EQ(topLevel(m), counting);
    {
      RowSlots::CountWithoutWalk inner(m);
      EXPECT_EQ(topLevel(m), counting);
    }
    EXPECT_EQ(topLevel(m), counting) << "the outer scope still lives";
  }
  EXPECT_EQ(topLevel(m), normal);

  // Another model, or none, is left as it is.
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_BOOLEAN);
  GtkTreeIter iter;
  gtk_list_store_append(store, &iter);
  {
    RowSlots::CountWithoutWalk other(GTK_TREE_MODEL(store));
    RowSlots::CountWithoutWalk none(nullptr);
    GtkTreeIter first;
    EXPECT_TRUE(gtk_tree_model_iter_children(GTK_TREE_MODEL(store), &first, nullptr));
    EXPECT_EQ(topLevel(m), normal);
  }
  g_object_unref(store);
}

TEST(RowSlotsTest, CountWithoutWalkKeepsItsModelAlive) {
  GtkTreeModel* model = RowSlots::create(1);
  GObject* watched = G_OBJECT(model);
  g_object_add_weak_pointer(watched, reinterpret_cast<gpointer*>(&watched));
  {
    RowSlots::CountWithoutWalk counting(model);
    g_object_unref(model);  // the last reference but the scope's
    EXPECT_NE(watched, nullptr);
  }
  EXPECT_EQ(watched, nullptr);
}

}  // namespace
