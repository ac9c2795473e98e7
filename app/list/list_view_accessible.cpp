#include "app/list/list_view_accessible.hpp"

#include "app/list/list_view.hpp"
#include "app/list/row_set.hpp"
#include "app/list/row_slots.hpp"
#include "app/toolkit_owners.hpp"
#include "util/unique.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// --- The cells it hands out --------------------------------------------------
//
// A cell of a column with more than one renderer (the tick and the name) is
// a container with one part for each renderer. The toolkit has each part
// hold a reference on the container, its parent, while the container holds
// its parts: a cycle, so such a cell is never freed, and the toolkit's cell
// cache, which it searches one entry at a time for every cell it hands out,
// grows with every row read.
//
// The first time a container passes through here, each part is made to
// hold its container only while something besides the container holds the
// part: a toggle reference on the part takes the place of the container's
// own and tells when the part gains a holder outside or loses its last one.
// A part held outside thus keeps its parent, as the toolkit's own parts do,
// and once nothing outside holds the container or any part, the container
// is freed and frees its parts. Just before it drops them, their pointers to
// it are cleared, so that no part drops a reference on it that it no longer
// holds. Cells of the other columns are held by nothing of the toolkit's and
// are freed as soon as nothing else holds them.

// On a container cell: its parts (std::vector<AtkObject*>), set once it
// has been seen here.
GQuark containerParts() {
  static const GQuark quark = g_quark_from_static_string("tolvane-list-view-cell-parts");
  return quark;
}

// On a part: set while it holds a reference on its container.
GQuark holdsContainer() {
  static const GQuark quark = g_quark_from_static_string("tolvane-list-view-holds-container");
  return quark;
}

// The toggle reference's notification: `part` has gained a holder besides
// its container (isLast false) or lost its last one (isLast true).
void partToggled(gpointer, GObject* part, gboolean isLast) {
  AtkObject* container = ATK_OBJECT(part)->accessible_parent;
  bool holds = g_object_get_qdata(part, holdsContainer()) != nullptr;
  if (!container || holds == !isLast) return;
  g_object_set_qdata(part, holdsContainer(), isLast ? nullptr : GINT_TO_POINTER(TRUE));
  // The container may go with this reference, and this part with it.
  if (isLast)
    g_object_unref(container);
  else
    g_object_ref(container);
}

// The container is being freed, so no part holds it; its parts go next.
void containerDisposed(gpointer parts, GObject*) {
  auto* those = static_cast<std::vector<AtkObject*>*>(parts);
  for (AtkObject* part : *those) part->accessible_parent = nullptr;
  delete those;
}

// `cell`, handed out by the toolkit; a container is made freeable the
// first time it is seen.
AtkObject* handedOut(AtkObject* cell) {
  static GType containerType = G_TYPE_INVALID;  // registered with its first cell
  if (!containerType) containerType = g_type_from_name("GailContainerCell");
  if (!cell || !containerType || !g_type_is_a(G_OBJECT_TYPE(cell), containerType) ||
      g_object_get_qdata(G_OBJECT(cell), containerParts()))
    return cell;
  auto parts = std::make_unique<std::vector<AtkObject*>>();
  bool ownParts = true;
  for (gint i = 0, n = atk_object_get_n_accessible_children(cell); i < n; ++i) {
    AtkObject* part = atk_object_ref_accessible_child(cell, i);
    if (!part) continue;
    ownParts = ownParts && part->accessible_parent == cell;
    parts->push_back(part);
  }
  if (!ownParts) {  // not a cell as the toolkit makes them: left as it is
    for (AtkObject* part : *parts) g_object_unref(part);
    return cell;
  }
  for (AtkObject* part : *parts) {
    g_object_set_qdata(G_OBJECT(part), holdsContainer(), GINT_TO_POINTER(TRUE));
    g_object_add_toggle_ref(G_OBJECT(part), partToggled, nullptr);
    g_object_unref(part);  // the reference taken above
    g_object_unref(part);  // the container's, which the toggle reference now stands for
  }
  g_object_set_qdata(G_OBJECT(cell), containerParts(), parts.get());
  g_object_weak_ref(G_OBJECT(cell), containerDisposed, parts.release());
  return cell;
}

// --- Its accessible ----------------------------------------------------------
//
// A subclass, made at run time, of whatever accessible the toolkit gives
// tree views: its type is known only once the bridge has been loaded. It
// answers as the toolkit's own does, in two ways.
//
// Handing out a cell (by index, or under a point) or counting the children,
// it lets the toolkit's code answer, with the model counting its rows
// without a walk meanwhile (RowSlots::CountWithoutWalk; the test
// HandsOutCellsWithoutAskingAboutEveryRow counts the model's answers), and
// lets a container cell it hands out be freed (above;
// FreesAFirstColumnCellAndItsPartsOnceNothingHoldsThem,
// HandsOutTheCellAtAPointAsTheCellAtItsRowAndColumn).
//
// Every question about a row by its number (the cell at a row and column,
// whether a row is selected, selecting and unselecting one, a row's header
// and description, and the selection's cells) it answers itself. The
// toolkit finds the row of a number by a recursive walk from the first row,
// one stack frame for each row before it: on an 8 MiB stack, a row past
// about 65,000 ends the program with a stack overflow. In a flat model the
// row of a number is simply the row at that index, so nothing needs
// walking: the answers below are the toolkit's, worked out in one step. One
// answer differs on purpose: a row past the end is not selected, where the
// toolkit reads the row its walk's spent iterator last pointed to.
//
// Found on libgail-common 2.24.33-2+deb12u1 with libgtk2.0-0
// 2.24.33-2+deb12u1: with gdb, the walk is the function at offset 0x32fd0 of
// libgail.so (65,513 frames deep when the stack ran out, for row 69,998),
// called from the table's get_index_at; is_row_selected, is_selected, add
// and remove row selection, the row header and description, and the
// selection's ref_selection and is_child_selected overflow the same way on
// a deep row, while the toolkit's ref_child and get_row_at_index find a row
// without it. tests/app/list/list_view_accessible_test.cpp guards this:
// every answer against the toolkit's own on the same view where the
// toolkit's walk is short, and the cells and rows past row 65,536 of a list
// of a million rows, read in the process and, through the bridge, from
// another process (list_view_accessible_bridge_test). A model that is not
// flat is left to the toolkit.

AtkObjectClass* toolkitClass = nullptr;         // the toolkit's accessible class for tree views
AtkTableIface* toolkitTable = nullptr;          // and its table methods
AtkSelectionIface* toolkitSelection = nullptr;  // and its selection methods
AtkComponentIface* toolkitComponent = nullptr;  // and its component methods

GtkTreeView* viewOf(gpointer accessible) {
  GtkWidget* widget = GTK_ACCESSIBLE(accessible)->widget;
  return widget ? GTK_TREE_VIEW(widget) : nullptr;
}

GtkTreeModel* modelOf(gpointer accessible) {
  GtkTreeView* view = viewOf(accessible);
  return view ? gtk_tree_view_get_model(view) : nullptr;
}

// The model of a view whose row numbers are its row indexes, or nullptr.
GtkTreeModel* flatModelOf(gpointer accessible) {
  GtkTreeModel* model = modelOf(accessible);
  return model && (gtk_tree_model_get_flags(model) & GTK_TREE_MODEL_LIST_ONLY) ? model : nullptr;
}

bool isRow(GtkTreeModel* model, gint row) {
  return row >= 0 && row < gtk_tree_model_iter_n_children(model, nullptr);
}

// The toolkit numbers a view's columns, hidden ones too, and counts only
// the visible ones as table columns: the number of visible column `column`
// among all, or -1.
gint viewColumnOf(GtkTreeView* view, gint column) {
  for (gint all = 0; GtkTreeViewColumn* each = gtk_tree_view_get_column(view, all); ++all)
    if (gtk_tree_view_column_get_visible(each) && column-- == 0) return all;
  return -1;
}

gint viewColumnCount(GtkTreeView* view) {
  GListPtr columns(gtk_tree_view_get_columns(view));
  return static_cast<gint>(g_list_length(columns.get()));
}

// Set once a row header or description has been given to an accessible:
// until then the toolkit has none to find, for any row.
GQuark rowInfoGiven() {
  static const GQuark quark = g_quark_from_static_string("tolvane-list-view-row-info");
  return quark;
}

AtkObject* refChild(AtkObject* accessible, gint index) {
  RowSlots::CountWithoutWalk counting(modelOf(accessible));
  return handedOut(toolkitClass->ref_child(accessible, index));
}

gint getNChildren(AtkObject* accessible) {
  RowSlots::CountWithoutWalk counting(modelOf(accessible));
  return toolkitClass->get_n_children(accessible);
}

// Children are numbered row by row after one row of column headers, each
// row as wide as the view has columns, hidden ones included.
gint getIndexAt(AtkTable* table, gint row, gint column) {
  GtkTreeModel* model = flatModelOf(table);
  if (!model) return toolkitTable->get_index_at(table, row, column);
  if (!isRow(model, row) || column < 0 || column >= atk_table_get_n_columns(table)) return -1;
  GtkTreeView* view = viewOf(table);
  return (row + 1) * viewColumnCount(view) + viewColumnOf(view, column);
}

AtkObject* refAt(AtkTable* table, gint row, gint column) {
  if (!flatModelOf(table)) {
    RowSlots::CountWithoutWalk counting(modelOf(table));
    return handedOut(toolkitTable->ref_at(table, row, column));
  }
  gint index = getIndexAt(table, row, column);
  return index < 0 ? nullptr : atk_object_ref_accessible_child(ATK_OBJECT(table), index);
}

// The cell under a point, for mouse review. The toolkit finds its row
// from the view's own path there, without a walk, but hands the cell out
// through its own ref_child rather than the accessible's: it comes by
// refChild's way here, counted without a walk and made freeable.
AtkObject* refAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  RowSlots::CountWithoutWalk counting(modelOf(component));
  return handedOut(toolkitComponent->ref_accessible_at_point(component, x, y, coords));
}

gboolean isRowSelected(AtkTable* table, gint row) {
  GtkTreeModel* model = flatModelOf(table);
  if (!model) return toolkitTable->is_row_selected(table, row);
  if (!isRow(model, row)) return FALSE;
  TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
  return gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(viewOf(table)),
                                             path.get());
}

// The toolkit's cell selection is its row's.
gboolean isSelected(AtkTable* table, gint row, gint column) {
  if (!flatModelOf(table)) return toolkitTable->is_selected(table, row, column);
  return isRowSelected(table, row);
}

gboolean addRowSelection(AtkTable* table, gint row) {
  GtkTreeModel* model = flatModelOf(table);
  if (!model) return toolkitTable->add_row_selection(table, row);
  if (!isRow(model, row)) return FALSE;
  TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(viewOf(table)), path.get());
  return isRowSelected(table, row);
}

// As the toolkit does: a selected row is unselected with every other.
gboolean removeRowSelection(AtkTable* table, gint row) {
  if (!flatModelOf(table)) return toolkitTable->remove_row_selection(table, row);
  if (!isRowSelected(table, row)) return FALSE;
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(viewOf(table)));
  return TRUE;
}

// Tolvane gives no row a header or description, and AT-SPI cannot give
// one: the toolkit, asked, would walk to the row only to find none.
const gchar* getRowDescription(AtkTable* table, gint row) {
  if (flatModelOf(table) && !g_object_get_qdata(G_OBJECT(table), rowInfoGiven())) return nullptr;
  return toolkitTable->get_row_description(table, row);
}

AtkObject* getRowHeader(AtkTable* table, gint row) {
  if (flatModelOf(table) && !g_object_get_qdata(G_OBJECT(table), rowInfoGiven())) return nullptr;
  return toolkitTable->get_row_header(table, row);
}

void setRowDescription(AtkTable* table, gint row, const gchar* description) {
  g_object_set_qdata(G_OBJECT(table), rowInfoGiven(), GINT_TO_POINTER(TRUE));
  toolkitTable->set_row_description(table, row, description);
}

void setRowHeader(AtkTable* table, gint row, AtkObject* header) {
  g_object_set_qdata(G_OBJECT(table), rowInfoGiven(), GINT_TO_POINTER(TRUE));
  toolkitTable->set_row_header(table, row, header);
}

// The rows that the view's owner keeps as selected, or nullptr.
const RowSet* keptSelection(gpointer accessible) {
  GtkWidget* widget = GTK_ACCESSIBLE(accessible)->widget;
  return widget && flatModelOf(accessible) ? ListView::selectedRows(widget) : nullptr;
}

// The toolkit lists the selected rows of a multiple selection by a walk
// over every row, for the count alone too (AT-SPI's nSelectedRows, and the
// selection's count, asked on every selection change); the rows kept by
// the view's owner are the same, lowest first.
gint getSelectedRows(AtkTable* table, gint** selected) {
  const RowSet* kept = keptSelection(table);
  if (!kept) return toolkitTable->get_selected_rows(table, selected);
  if (selected) {
    *selected = nullptr;
    if (kept->count() > 0) {
      std::vector<int> rows = kept->rows();
      *selected = g_new(gint, rows.size());
      std::copy(rows.begin(), rows.end(), *selected);
    }
  }
  return kept->count();
}

// As the toolkit counts them: each selected row's cells in the shown
// columns.
gint getSelectionCount(AtkSelection* selection) {
  const RowSet* kept = keptSelection(selection);
  if (!kept) return toolkitSelection->get_selection_count(selection);
  return kept->count() * atk_table_get_n_columns(ATK_TABLE(selection));
}

// The selection's cells: every cell of each selected row, row by row.
AtkObject* refSelection(AtkSelection* selection, gint i) {
  if (!flatModelOf(selection)) return handedOut(toolkitSelection->ref_selection(selection, i));
  AtkTable* table = ATK_TABLE(selection);
  gint columns = atk_table_get_n_columns(table);
  if (columns <= 0 || i < 0) return nullptr;
  // A client reads the selection cell by cell: the row is found in the kept
  // rows without listing them all for each cell.
  if (const RowSet* kept = keptSelection(selection)) {
    int row = kept->nth(i / columns);
    return row >= 0 ? refAt(table, row, i % columns) : nullptr;
  }
  gint* rows = nullptr;
  gint selected = atk_table_get_selected_rows(table, &rows);
  std::unique_ptr<gint, GFreeDeleter> owned(rows);
  return i < columns * selected ? refAt(table, rows[i / columns], i % columns) : nullptr;
}

gboolean isChildSelected(AtkSelection* selection, gint i) {
  if (!flatModelOf(selection)) return toolkitSelection->is_child_selected(selection, i);
  AtkTable* table = ATK_TABLE(selection);
  return isRowSelected(table, toolkitTable->get_row_at_index(table, i));
}

void accessibleClassInit(gpointer klass, gpointer) {
  toolkitClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
  ATK_OBJECT_CLASS(klass)->ref_child = refChild;
  ATK_OBJECT_CLASS(klass)->get_n_children = getNChildren;
}

// The table and selection methods start as a copy of the toolkit's; those
// that take a row number change.
void accessibleTableInit(gpointer iface, gpointer) {
  toolkitTable = static_cast<AtkTableIface*>(g_type_interface_peek_parent(iface));
  auto* table = static_cast<AtkTableIface*>(iface);
  table->ref_at = refAt;
  table->get_index_at = getIndexAt;
  table->is_row_selected = isRowSelected;
  table->get_selected_rows = getSelectedRows;
  table->is_selected = isSelected;
  table->add_row_selection = addRowSelection;
  table->remove_row_selection = removeRowSelection;
  table->get_row_description = getRowDescription;
  table->get_row_header = getRowHeader;
  table->set_row_description = setRowDescription;
  table->set_row_header = setRowHeader;
}

void accessibleSelectionInit(gpointer iface, gpointer) {
  toolkitSelection = static_cast<AtkSelectionIface*>(g_type_interface_peek_parent(iface));
  auto* selection = static_cast<AtkSelectionIface*>(iface);
  selection->ref_selection = refSelection;
  selection->is_child_selected = isChildSelected;
  selection->get_selection_count = getSelectionCount;
}

void accessibleComponentInit(gpointer iface, gpointer) {
  toolkitComponent = static_cast<AtkComponentIface*>(g_type_interface_peek_parent(iface));
  static_cast<AtkComponentIface*>(iface)->ref_accessible_at_point = refAccessibleAtPoint;
}

}  // namespace

namespace ListViewAccessible {

GType type() {
  static const GType type = [] {
    AtkObjectFactory* factory = atk_registry_get_factory(atk_get_default_registry(),
                                                         GTK_TYPE_TREE_VIEW);
    GType toolkit = factory ? atk_object_factory_get_accessible_type(factory) : G_TYPE_INVALID;
    if (!g_type_is_a(toolkit, GTK_TYPE_ACCESSIBLE) || !g_type_is_a(toolkit, ATK_TYPE_TABLE) ||
        !g_type_is_a(toolkit, ATK_TYPE_SELECTION) || !g_type_is_a(toolkit, ATK_TYPE_COMPONENT) ||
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
    const GInterfaceInfo selection = {accessibleSelectionInit, nullptr, nullptr};
    g_type_add_interface_static(made, ATK_TYPE_SELECTION, &selection);
    const GInterfaceInfo component = {accessibleComponentInit, nullptr, nullptr};
    g_type_add_interface_static(made, ATK_TYPE_COMPONENT, &component);
    return made;
  }();
  return type;
}

}  // namespace ListViewAccessible
