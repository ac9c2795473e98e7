#include "app/list_view.hpp"

#include "app/row_slots.hpp"

namespace {

// --- The view ----------------------------------------------------------------

struct TolvaneListView {
  GtkTreeView parent;
};

struct TolvaneListViewClass {
  GtkTreeViewClass parent;
};

G_DEFINE_TYPE(TolvaneListView, tolvane_list_view, GTK_TYPE_TREE_VIEW)

void tolvane_list_view_class_init(TolvaneListViewClass*) {}

void tolvane_list_view_init(TolvaneListView*) {}

// --- Its accessible ----------------------------------------------------------
//
// A subclass, made at run time, of whatever accessible the toolkit gives
// tree views: its type is known only once the bridge has been loaded. The
// methods that hand out a cell or count the children let the toolkit's own
// code answer, with the model counting its rows without a walk meanwhile.

AtkObjectClass* toolkitClass = nullptr;  // the toolkit's accessible class for tree views
AtkTableIface* toolkitTable = nullptr;   // and its table methods

GtkTreeModel* modelOf(gpointer accessible) {
  GtkWidget* widget = GTK_ACCESSIBLE(accessible)->widget;
  return widget ? gtk_tree_view_get_model(GTK_TREE_VIEW(widget)) : nullptr;
}

AtkObject* refChild(AtkObject* accessible, gint index) {
  RowSlots::CountWithoutWalk counting(modelOf(accessible));
  return toolkitClass->ref_child(accessible, index);
}

gint getNChildren(AtkObject* accessible) {
  RowSlots::CountWithoutWalk counting(modelOf(accessible));
  return toolkitClass->get_n_children(accessible);
}

AtkObject* refAt(AtkTable* table, gint row, gint column) {
  RowSlots::CountWithoutWalk counting(modelOf(table));
  return toolkitTable->ref_at(table, row, column);
}

void accessibleClassInit(gpointer klass, gpointer) {
  toolkitClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
  ATK_OBJECT_CLASS(klass)->ref_child = refChild;
  ATK_OBJECT_CLASS(klass)->get_n_children = getNChildren;
}

// The table methods start as a copy of the toolkit's; only ref_at changes.
void accessibleTableInit(gpointer iface, gpointer) {
  toolkitTable = static_cast<AtkTableIface*>(g_type_interface_peek_parent(iface));
  static_cast<AtkTableIface*>(iface)->ref_at = refAt;
}

// G_TYPE_INVALID when the toolkit's accessible for tree views is not a
// table that can be derived from (no bridge loaded).
GType accessibleType() {
  static const GType type = [] {
    AtkObjectFactory* factory = atk_registry_get_factory(atk_get_default_registry(),
                                                         GTK_TYPE_TREE_VIEW);
    GType toolkit = factory ? atk_object_factory_get_accessible_type(factory) : G_TYPE_INVALID;
    if (!g_type_is_a(toolkit, GTK_TYPE_ACCESSIBLE) || !g_type_is_a(toolkit, ATK_TYPE_TABLE) ||
        !G_TYPE_IS_DERIVABLE(toolkit))
      return G_TYPE_INVALID;
    GTypeQuery query;
    g_type_query(toolkit, &query);
    GTypeInfo info = {};
    info.class_size = static_cast<guint16>(query.class_size);
    info.class_init = accessibleClassInit;
    info.instance_size = static_cast<guint16>(query.instance_size);
    GType made = g_type_register_static(toolkit, "TolvaneListViewAccessible", &info,
                                        GTypeFlags(0));
    const GInterfaceInfo table = {accessibleTableInit, nullptr, nullptr};
    g_type_add_interface_static(made, ATK_TYPE_TABLE, &table);
    return made;
  }();
  return type;
}

// --- The factory that the toolkit asks for the view's accessible -------------

struct TolvaneListViewAccessibleFactory {
  AtkObjectFactory parent;
};

struct TolvaneListViewAccessibleFactoryClass {
  AtkObjectFactoryClass parent;
};

G_DEFINE_TYPE(TolvaneListViewAccessibleFactory, tolvane_list_view_accessible_factory,
              ATK_TYPE_OBJECT_FACTORY)

// As the toolkit makes its own: a new object, initialised for the widget.
AtkObject* createAccessible(GObject* view) {
  auto* accessible = ATK_OBJECT(g_object_new(accessibleType(), nullptr));
  atk_object_initialize(accessible, view);
  return accessible;
}

void tolvane_list_view_accessible_factory_class_init(
    TolvaneListViewAccessibleFactoryClass* klass) {
  klass->parent.create_accessible = createAccessible;
  klass->parent.get_accessible_type = accessibleType;
}

void tolvane_list_view_accessible_factory_init(TolvaneListViewAccessibleFactory*) {}

// Tells the toolkit, once, to make the view's accessibles with the factory
// above; without a bridge the view keeps the toolkit's default.
void useOwnAccessible() {
  static const bool done = [] {
    if (accessibleType() != G_TYPE_INVALID)
      atk_registry_set_factory_type(atk_get_default_registry(), tolvane_list_view_get_type(),
                                    tolvane_list_view_accessible_factory_get_type());
    return true;
  }();
  (void)done;
}

}  // namespace

namespace ListView {

GtkWidget* create(GtkTreeModel* model) {
  useOwnAccessible();
  return GTK_WIDGET(g_object_new(tolvane_list_view_get_type(), "model", model, nullptr));
}

}  // namespace ListView
