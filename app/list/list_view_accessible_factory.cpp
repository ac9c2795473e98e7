/*
 * Puts ListViewAccessible in ATK's registry: useFor names the factory type for a widget type, and
 * the factory's two class hooks then report the accessible's type and build one for each widget
 * asked about.
 */
#include "app/list/list_view_accessible_factory.hpp"

#include "app/list/list_view_accessible.hpp"

namespace {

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
  auto* accessible = ATK_OBJECT(g_object_new(ListViewAccessible::type(), nullptr));
  atk_object_initialize(accessible, view);
  return accessible;
}

void tolvane_list_view_accessible_factory_class_init(
    TolvaneListViewAccessibleFactoryClass* klass) {
  klass->parent.create_accessible = createAccessible;
  klass->parent.get_accessible_type = ListViewAccessible::type;
}

void tolvane_list_view_accessible_factory_init(TolvaneListViewAccessibleFactory*) {}

}  // namespace

namespace ListViewAccessibleFactory {

void useFor(GType viewType) {
  // A function-local static runs the lambda once in the process, so a different `viewType` passed
  // by a later call is not registered. The type is tested first because the factory's hooks have
  // nothing to build when it is G_TYPE_INVALID.
  static const bool done = [viewType] {
    if (ListViewAccessible::type() != G_TYPE_INVALID)
      atk_registry_set_factory_type(atk_get_default_registry(), viewType,
                                    tolvane_list_view_accessible_factory_get_type());
    return true;
  }();
  (void)done;
}

}  // namespace ListViewAccessibleFactory
