#include "app/list/list_view.hpp"

#include "app/list/list_view_accessible_factory.hpp"

namespace {

struct TolvaneListView {
  GtkTreeView parent;
};

struct TolvaneListViewClass {
  GtkTreeViewClass parent;
};

G_DEFINE_TYPE(TolvaneListView, tolvane_list_view, GTK_TYPE_TREE_VIEW)

void tolvane_list_view_class_init(TolvaneListViewClass*) {}

void tolvane_list_view_init(TolvaneListView*) {}

}  // namespace

namespace ListView {

GtkWidget* create(GtkTreeModel* model) {
  ListViewAccessibleFactory::useFor(tolvane_list_view_get_type());
  return GTK_WIDGET(g_object_new(tolvane_list_view_get_type(), "model", model, nullptr));
}

}  // namespace ListView
