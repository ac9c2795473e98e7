#include "app/function_list.hpp"

#include "app/control_font.hpp"
#include "app/event_wait.hpp"

namespace {

// Columns of the store; the text columns follow the tick in display order.
enum StoreColumn { kTickColumn, kNameColumn, kParametersColumn, kReturnTypeColumn, kStoreColumns };

constexpr int kTextColumns = 3;

bool validColumn(int column) { return column >= 0 && column < kTextColumns; }

// The list's control: events of the list name its scrolled window.
void postListEvent(GtkWidget* anyPart) {
  GtkWidget* scrolled = GTK_WIDGET(g_object_get_data(G_OBJECT(anyPart), "tolvane-list"));
  EventWait::postControl(gtk_widget_get_toplevel(scrolled), scrolled);
}

void onSelectionChanged(GtkTreeSelection* selection, gpointer) {
  postListEvent(GTK_WIDGET(gtk_tree_selection_get_tree_view(selection)));
}

gboolean onButtonReleased(GtkWidget* view, GdkEventButton*, gpointer) {
  postListEvent(view);
  return FALSE;  // the toolkit's own handling goes on
}

// A fixed-width, user-resizable column whose header is a label in the
// control font, so that headers follow the font like every other control.
GtkTreeViewColumn* newColumn(const std::string& title, int width) {
  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, width);
  gtk_tree_view_column_set_resizable(column, TRUE);
  gtk_tree_view_column_set_clickable(column, FALSE);
  GtkWidget* header = gtk_label_new(title.c_str());
  applyControlFont(header);
  gtk_widget_show(header);
  gtk_tree_view_column_set_widget(column, header);
  return column;
}

GtkCellRenderer* addTextCell(GtkTreeViewColumn* column, int storeColumn) {
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_tree_view_column_pack_start(column, text, TRUE);
  gtk_tree_view_column_add_attribute(column, text, "text", storeColumn);
  return text;
}

}  // namespace

std::unique_ptr<FunctionList> FunctionList::create(GtkFixed* parent, int x, int y, int width,
                                                   int height, const std::string& title0,
                                                   int width0) {
  std::unique_ptr<FunctionList> list(new FunctionList);

  list->scrolled_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(list->scrolled_), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(list->scrolled_),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_widget_set_size_request(list->scrolled_, width, height);

  GtkListStore* store = list->newStore();
  list->view_ = GTK_TREE_VIEW(gtk_tree_view_new_with_model(GTK_TREE_MODEL(store)));
  list->store_ = store;
  g_object_unref(store);  // the view holds the store
  GtkWidget* view = GTK_WIDGET(list->view_);
  g_object_set_data(G_OBJECT(view), "tolvane-list", list->scrolled_);
  g_object_set_data(G_OBJECT(list->scrolled_), "tolvane-list", list->scrolled_);
  gtk_tree_view_set_headers_visible(list->view_, TRUE);
  gtk_tree_view_set_reorderable(list->view_, FALSE);
  gtk_tree_view_set_enable_search(list->view_, FALSE);
  applyControlFont(view);

  GtkTreeSelection* selection = gtk_tree_view_get_selection(list->view_);
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  g_signal_connect(selection, "changed", G_CALLBACK(onSelectionChanged), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(onButtonReleased), nullptr);

  // Column 0: the export tick, then the name.
  GtkTreeViewColumn* column = newColumn(title0, width0);
  list->toggle_ = gtk_cell_renderer_toggle_new();
  gtk_tree_view_column_pack_start(column, list->toggle_, FALSE);
  gtk_tree_view_column_add_attribute(column, list->toggle_, "active", kTickColumn);
  g_signal_connect(list->toggle_, "toggled", G_CALLBACK(onToggled), list.get());
  addTextCell(column, kNameColumn);
  gtk_tree_view_append_column(list->view_, column);
  gtk_tree_view_set_headers_clickable(list->view_, FALSE);

  // Every column is fixed-width, so every row can share one height: large
  // lists are laid out without measuring each row.
  gtk_tree_view_set_fixed_height_mode(list->view_, TRUE);

  gtk_container_add(GTK_CONTAINER(list->scrolled_), view);
  gtk_fixed_put(parent, list->scrolled_, x, y);
  gtk_widget_show(view);
  return list;
}

FunctionList::~FunctionList() = default;

GtkListStore* FunctionList::newStore() const {
  return gtk_list_store_new(kStoreColumns, G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_STRING,
                            G_TYPE_STRING);
}

void FunctionList::attach(GtkListStore* store) {
  gtk_tree_view_set_model(view_, GTK_TREE_MODEL(store));
  store_ = store;
}

void FunctionList::addColumn(int position, const std::string& title, int width) {
  GtkTreeViewColumn* column = newColumn(title, width);
  addTextCell(column, kNameColumn + position);
  gtk_tree_view_insert_column(view_, column, position);
  gtk_tree_view_set_headers_clickable(view_, FALSE);
}

GtkTreeViewColumn* FunctionList::column(int position) const {
  return gtk_tree_view_get_column(view_, position);
}

void FunctionList::clear() {
  // Unselect first so that the selection change is reported like any other;
  // then swap in an empty store, which drops every row without a repaint
  // per row.
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view_));
  GtkListStore* store = newStore();
  attach(store);
  g_object_unref(store);
}

namespace {

// Splits at line feeds into at most three cells; cells without a segment
// stay unwritten. Returns the number of cells written.
int splitCells(const std::string& text, std::string cells[kTextColumns]) {
  if (text.empty()) return 0;
  int written = 0;
  std::string::size_type start = 0;
  while (written < kTextColumns) {
    auto end = text.find('\n', start);
    cells[written++] = text.substr(start, end == std::string::npos ? end : end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return written;
}

void insertRow(GtkListStore* store, const std::string& text) {
  std::string cells[kTextColumns];
  int written = splitCells(text, cells);
  gint columns[1 + kTextColumns] = {kTickColumn, kNameColumn, kParametersColumn,
                                    kReturnTypeColumn};
  GValue values[1 + kTextColumns] = {};
  g_value_init(&values[0], G_TYPE_BOOLEAN);
  g_value_set_boolean(&values[0], FALSE);
  for (int i = 0; i < written; ++i) {
    g_value_init(&values[1 + i], G_TYPE_STRING);
    g_value_set_static_string(&values[1 + i], cells[i].c_str());
  }
  GtkTreeIter iter;
  gtk_list_store_insert_with_valuesv(store, &iter, -1, columns, values, 1 + written);
  for (int i = 0; i <= written; ++i) g_value_unset(&values[i]);
}

}  // namespace

void FunctionList::appendRow(const std::string& text) { insertRow(store_, text); }

void FunctionList::appendRows(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  int selected = selectedIndex();
  // Detached from the view, the store grows without the view reacting to
  // each row.
  g_object_ref(store_);
  gtk_tree_view_set_model(view_, nullptr);
  for (const auto& text : texts) insertRow(store_, text);
  gtk_tree_view_set_model(view_, GTK_TREE_MODEL(store_));
  g_object_unref(store_);
  if (selected >= 0) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(selected, -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(view_), path);
    gtk_tree_path_free(path);
  }
}

int FunctionList::count() const {
  return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_), nullptr);
}

int FunctionList::selectedIndex() const {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view_), &model, &iter))
    return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  int index = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return index;
}

bool FunctionList::iterAt(int row, GtkTreeIter* iter) const {
  return row >= 0 && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_), iter, nullptr, row);
}

int FunctionList::rowState(int row) const {
  GtkTreeIter iter;
  if (!iterAt(row, &iter)) return 0;
  gboolean ticked = FALSE;
  gtk_tree_model_get(GTK_TREE_MODEL(store_), &iter, kTickColumn, &ticked, -1);
  bool selected = gtk_tree_selection_iter_is_selected(gtk_tree_view_get_selection(view_), &iter);
  return (selected ? kSelected : 0) | (ticked ? kTicked : 0);
}

bool FunctionList::isTicked(int row) const { return rowState(row) & kTicked; }

std::string FunctionList::cellText(int row, int column) const {
  GtkTreeIter iter;
  if (!validColumn(column) || !iterAt(row, &iter)) return {};
  gchar* text = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(store_), &iter, kNameColumn + column, &text, -1);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

void FunctionList::setCellText(int row, int column, const std::string& text) {
  GtkTreeIter iter;
  if (!validColumn(column) || !iterAt(row, &iter)) return;
  gtk_list_store_set(store_, &iter, kNameColumn + column, text.c_str(), -1);
}

std::vector<FunctionRow> FunctionList::rows() const {
  std::vector<FunctionRow> rows;
  GtkTreeModel* model = GTK_TREE_MODEL(store_);
  GtkTreeIter iter;
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* cells[kTextColumns] = {};
    gtk_tree_model_get(model, &iter, kTickColumn, &ticked, kNameColumn, &cells[0],
                       kParametersColumn, &cells[1], kReturnTypeColumn, &cells[2], -1);
    FunctionRow row;
    row.ticked = ticked;
    row.name = cells[0] ? cells[0] : "";
    row.parameters = cells[1] ? cells[1] : "";
    row.returnType = cells[2] ? cells[2] : "";
    for (gchar* cell : cells) g_free(cell);
    rows.push_back(std::move(row));
  }
  return rows;
}

void FunctionList::onToggled(GtkCellRendererToggle*, gchar* pathText, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  GtkTreeIter iter;
  if (!gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(list->store_), &iter, pathText))
    return;

  // Only a toggle under the pointer counts: the tick flips when the pointer
  // lies over the check box cell, both edges included.
  gint x = 0, y = 0, treeX = 0, treeY = 0;
  gtk_widget_get_pointer(GTK_WIDGET(list->view_), &x, &y);
  gtk_tree_view_convert_widget_to_tree_coords(list->view_, x, y, &treeX, &treeY);
  gint start = 0, width = 0;
  GtkTreeViewColumn* column0 = list->column(0);
  if (!gtk_tree_view_column_cell_get_position(column0, list->toggle_, &start, &width)) return;
  GtkTreePath* path = gtk_tree_path_new_from_string(pathText);
  GdkRectangle cell;
  gtk_tree_view_get_cell_area(list->view_, path, column0, &cell);
  gtk_tree_path_free(path);
  gint cellX = 0, cellY = 0;
  gtk_tree_view_convert_bin_window_to_tree_coords(list->view_, cell.x, cell.y, &cellX, &cellY);
  if (treeX < cellX + start || treeX > cellX + start + width) return;

  gboolean ticked = FALSE;
  gtk_tree_model_get(GTK_TREE_MODEL(list->store_), &iter, kTickColumn, &ticked, -1);
  gtk_list_store_set(list->store_, &iter, kTickColumn, !ticked, -1);
  postListEvent(GTK_WIDGET(list->view_));
}
