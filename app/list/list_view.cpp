/*
 * Registers a GtkTreeView subclass that adds no behaviour, so that an accessible factory can be
 * tied to this type alone, and keeps a borrowed pointer to the owner's selected rows on each view.
 */
#include "app/list/list_view.hpp"

#include "app/list/list_view_accessible_factory.hpp"

namespace {

struct TolvaneListView {
  // Must stay the first member: GObject treats a pointer to the instance as one to its parent.
  GtkTreeView parent;
};

struct TolvaneListViewClass {
  GtkTreeViewClass parent;
};

G_DEFINE_TYPE(TolvaneListView, tolvane_list_view, GTK_TYPE_TREE_VIEW)

void tolvane_list_view_class_init(TolvaneListViewClass*) {}

void tolvane_list_view_init(TolvaneListView*) {}

}  // namespace

namespace {

GQuark selectedRowsKey() {
  static const GQuark quark = g_quark_from_static_string("tolvane-list-view-selected-rows");
  return quark;
}

}  // namespace

namespace ListView {

void setSelectedRows(GtkWidget* view, const RowSet* rows) {
  // Stored without a destroy notify, so the view never frees the set; the const cast away here is
  // restored by selectedRows.
  g_object_set_qdata(G_OBJECT(view), selectedRowsKey(), const_cast<RowSet*>(rows));
}

const RowSet* selectedRows(GtkWidget* view) {
  return static_cast<const RowSet*>(g_object_get_qdata(G_OBJECT(view), selectedRowsKey()));
}

GtkWidget* create(GtkTreeModel* model) {
  ListViewAccessibleFactory::useFor(tolvane_list_view_get_type());
  return GTK_WIDGET(g_object_new(tolvane_list_view_get_type(), "model", model, nullptr));
}

}  // namespace ListView
