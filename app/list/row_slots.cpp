/*
 * Implements GtkTreeModel over a bare row count: an iterator is a row number packed in user_data
 * beside the model's stamp, and setIter makes or refuses each one. Rows come and go only at the
 * end, with the count changed before the signal is emitted, so that handlers see the model as it
 * now is. CountWithoutWalk raises a counter on the model that iterChildren alone consults.
 */
#include "app/list/row_slots.hpp"

#include "app/toolkit_owners.hpp"

namespace {

struct TolvaneRowSlots {
  GObject parent;
  int count;
  int stamp;  // put in every iterator of the model, as the toolkit's models do
  // A counter and not a flag, so that with nested scopes the walk stays off until the last one
  // ends.
  int countsWithoutWalk;  // CountWithoutWalk scopes alive on the model
};

struct TolvaneRowSlotsClass {
  GObjectClass parent;
};

void slotsModelInit(GtkTreeModelIface* iface);

G_DEFINE_TYPE_WITH_CODE(TolvaneRowSlots, tolvane_row_slots, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, slotsModelInit))

using Slots = TolvaneRowSlots;

// The cast is unchecked, so the model must come from create; CountWithoutWalk tests the type
// before it gets here.
Slots* asSlots(GtkTreeModel* model) { return reinterpret_cast<Slots*>(model); }

void tolvane_row_slots_class_init(TolvaneRowSlotsClass*) {}

void tolvane_row_slots_init(TolvaneRowSlots* self) {
  self->count = 0;
  self->countsWithoutWalk = 0;
  self->stamp = g_random_int();
}

// Outside 0..count-1 the stamp is zeroed and false returned, which the interface functions pass on
// as "no such row". They pass -1 to ask for that answer.
bool setIter(Slots* self, GtkTreeIter* iter, int row) {
  if (row < 0 || row >= self->count) {
    iter->stamp = 0;
    return false;
  }
  iter->stamp = self->stamp;
  iter->user_data = GINT_TO_POINTER(row);
  iter->user_data2 = nullptr;
  iter->user_data3 = nullptr;
  return true;
}

// --- The model interface ---------------------------------------------------

GtkTreeModelFlags getFlags(GtkTreeModel*) {
  // Iterators persist because a row's number never shifts: nothing is inserted or removed before
  // it.
  return GtkTreeModelFlags(GTK_TREE_MODEL_LIST_ONLY | GTK_TREE_MODEL_ITERS_PERSIST);
}

gint getNColumns(GtkTreeModel*) { return 1; }

GType getColumnType(GtkTreeModel*, gint) { return G_TYPE_BOOLEAN; }

gboolean getIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
  // A deeper path, such as 3:0, names a child, and no row has one.
  if (gtk_tree_path_get_depth(path) != 1) return FALSE;
  return setIter(asSlots(model), iter, gtk_tree_path_get_indices(path)[0]);
}

GtkTreePath* getPath(GtkTreeModel*, GtkTreeIter* iter) {
  return gtk_tree_path_new_from_indices(RowSlots::index(iter), -1);
}

void getValue(GtkTreeModel*, GtkTreeIter*, gint, GValue* value) {
  // A freshly initialised boolean value is already FALSE, so nothing more is set.
  g_value_init(value, G_TYPE_BOOLEAN);
}

gboolean iterNext(GtkTreeModel* model, GtkTreeIter* iter) {
  // The row is read before setIter overwrites the iterator. With 5 rows, stepping on from row 4
  // asks for row 5 and is refused, which ends the walk.
  return setIter(asSlots(model), iter, RowSlots::index(iter) + 1);
}

gboolean iterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
  Slots* self = asSlots(model);
  // The condition groups as (parent || counter > 0): either one gives -1, and otherwise the first
  // row is asked for, which an empty model refuses too.
  return setIter(self, iter, parent || self->countsWithoutWalk > 0 ? -1 : 0);
}

gboolean iterHasChild(GtkTreeModel*, GtkTreeIter*) { return FALSE; }

gint iterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
  // A null iterator asks about the top level.
  return iter ? 0 : asSlots(model)->count;
}

gboolean iterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  return setIter(asSlots(model), iter, parent ? -1 : n);
}

gboolean iterParent(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter*) {
  return setIter(asSlots(model), iter, -1);
}

void slotsModelInit(GtkTreeModelIface* iface) {
  iface->get_flags = getFlags;
  iface->get_n_columns = getNColumns;
  iface->get_column_type = getColumnType;
  iface->get_iter = getIter;
  iface->get_path = getPath;
  iface->get_value = getValue;
  iface->iter_next = iterNext;
  iface->iter_children = iterChildren;
  iface->iter_has_child = iterHasChild;
  iface->iter_n_children = iterNChildren;
  iface->iter_nth_child = iterNthChild;
  iface->iter_parent = iterParent;
}

}  // namespace

namespace RowSlots {

GtkTreeModel* create(int count) {
  auto* self = static_cast<TolvaneRowSlots*>(g_object_new(tolvane_row_slots_get_type(), nullptr));
  self->count = count;
  return GTK_TREE_MODEL(self);
}

int count(GtkTreeModel* model) { return asSlots(model)->count; }

void append(GtkTreeModel* model) {
  Slots* self = asSlots(model);
  // The count has to grow first, or setIter would refuse the new row: with 3 rows, row 3 is valid
  // only once the count is 4.
  int row = self->count++;
  GtkTreeIter iter;
  setIter(self, &iter, row);
  TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
  gtk_tree_model_row_inserted(model, path.get(), &iter);
}

void removeLast(GtkTreeModel* model) {
  Slots* self = asSlots(model);
  if (self->count == 0) return;
  // GTK expects row-deleted after the row is gone, with the path it used to have.
  int row = --self->count;
  TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
  gtk_tree_model_row_deleted(model, path.get());
}

int index(const GtkTreeIter* iter) { return GPOINTER_TO_INT(iter->user_data); }

CountWithoutWalk::CountWithoutWalk(GtkTreeModel* model)
    : model_(G_TYPE_CHECK_INSTANCE_TYPE(model, tolvane_row_slots_get_type())
                 ? GTK_TREE_MODEL(g_object_ref(model))
                 : nullptr) {
  // The reference taken above keeps the model alive until the destructor lowers the counter, even
  // if the view drops the model meanwhile.
  if (model_) ++asSlots(model_)->countsWithoutWalk;
}

CountWithoutWalk::~CountWithoutWalk() {
  if (!model_) return;
  --asSlots(model_)->countsWithoutWalk;
  g_object_unref(model_);
}

}  // namespace RowSlots
