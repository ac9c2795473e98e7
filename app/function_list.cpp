#include "app/function_list.hpp"

#include "app/control_font.hpp"
#include "app/event_wait.hpp"
#include "app/list_view.hpp"
#include "app/row_slots.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <utility>

namespace {

// Rows laid out ahead that the list may take off the view's end one by one
// when a batch falls short of what was prepared; beyond this it lays the
// rows out afresh.
constexpr int kTrimmedAtMost = 64;

constexpr int kTextColumns = 3;

bool validColumn(int column) { return column >= 0 && column < kTextColumns; }

// The column the toolkit's search goes by: the model's placeholder, since the
// names are read from the rows by the list's own test.
constexpr gint kSearchColumn = 0;

// A fixed-width, user-resizable column whose header is a label in the
// control font, so that headers follow the font like every other control.
GtkTreeViewColumn* newColumn(const std::string& title, int width) {
  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, width);
  gtk_tree_view_column_set_resizable(column, TRUE);
  gtk_tree_view_column_set_clickable(column, FALSE);
  GtkWidget* header = gtk_label_new(title.c_str());
  ControlFont::apply(header);
  gtk_widget_show(header);
  gtk_tree_view_column_set_widget(column, header);
  return column;
}

// The toolkit keeps texts up to their first NUL; so does the list.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Splits at line feeds into at most three cells; cells without a segment
// stay empty.
FunctionRow rowFromText(std::string_view text) {
  FunctionRow row;
  if (text.empty()) return row;
  std::string* cells[kTextColumns] = {&row.name, &row.parameters, &row.returnType};
  for (std::string* cell : cells) {
    auto end = text.find('\n');
    cell->assign(beforeNul(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return row;
}

}  // namespace

std::unique_ptr<FunctionList> FunctionList::create(GtkFixed* parent, int x, int y, int width,
                                                   int height, const std::string& title0,
                                                   int width0) {
  std::unique_ptr<FunctionList> list(new FunctionList);
  list->buildScrolledWindow(width, height);
  list->buildView();
  list->buildFirstColumn(title0, width0);
  list->enableSearch();
  GtkWidget* view = GTK_WIDGET(list->view());
  gtk_container_add(GTK_CONTAINER(list->scrolled_), view);
  gtk_fixed_put(parent, list->scrolled_, x, y);
  gtk_widget_show(view);
  return list;
}

void FunctionList::buildScrolledWindow(int width, int height) {
  scrolled_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled_), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled_), GTK_SHADOW_ETCHED_IN);
  gtk_widget_set_size_request(scrolled_, width, height);
}

void FunctionList::buildView() {
  GtkTreeModel* model = RowSlots::create(0);
  // The list's own reference: the destructor still calls into the view when
  // its window has gone first.
  view_.reset(GTK_TREE_VIEW(g_object_ref_sink(ListView::create(model))));
  model_ = model;
  g_object_unref(model);  // the view holds the model
  gtk_tree_view_set_headers_visible(view(), TRUE);
  gtk_tree_view_set_reorderable(view(), FALSE);
  ControlFont::apply(GTK_WIDGET(view()));

  GtkTreeSelection* selection = gtk_tree_view_get_selection(view());
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  g_signal_connect(selection, "changed", G_CALLBACK(onSelectionChanged), this);
  g_signal_connect(view(), "button-release-event", G_CALLBACK(onButtonReleased), this);
  g_signal_connect(view(), "key-press-event", G_CALLBACK(onKeyPressed), this);

  // Every column is fixed-width, so every row can share one height: large
  // lists are laid out without measuring each row.
  gtk_tree_view_set_fixed_height_mode(view(), TRUE);
}

// Column 0: the export tick, then the name.
void FunctionList::buildFirstColumn(const std::string& title, int width) {
  GtkTreeViewColumn* column = newColumn(title, width);
  toggle_ = gtk_cell_renderer_toggle_new();
  gtk_tree_view_column_pack_start(column, toggle_, FALSE);
  gtk_tree_view_column_set_cell_data_func(column, toggle_, showTick, this, nullptr);
  g_signal_connect(toggle_, "toggled", G_CALLBACK(onToggled), this);
  addTextCell(column, 0);
  gtk_tree_view_append_column(view(), column);
  gtk_tree_view_set_headers_clickable(view(), FALSE);
}

// Type-ahead search over the names, and tooltips asked for only when the
// pointer rests on a row, so that neither costs anything per row while rows
// are added or scrolled.
void FunctionList::enableSearch() {
  gtk_tree_view_set_enable_search(view(), TRUE);
  gtk_tree_view_set_search_column(view(), kSearchColumn);
  gtk_tree_view_set_search_equal_func(view(), nameDiffers, this, nullptr);
  gtk_widget_set_has_tooltip(GTK_WIDGET(view()), TRUE);
  g_signal_connect(view(), "query-tooltip", G_CALLBACK(onQueryTooltip), this);
}

FunctionList::~FunctionList() {
  // Every handler and cell data function that was given the list goes. A
  // view destroyed already (its window went first) has let go of its
  // selection and columns, and their handlers went with them.
  g_signal_handlers_disconnect_by_data(view(), this);
  if (GtkTreeSelection* selection = gtk_tree_view_get_selection(view()))
    g_signal_handlers_disconnect_by_data(selection, this);
  if (column(0)) g_signal_handlers_disconnect_by_data(toggle_, this);
  for (int position = 0; GtkTreeViewColumn* shown = column(position); ++position) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(shown));
    for (GList* it = cells; it; it = it->next)
      gtk_tree_view_column_set_cell_data_func(shown, GTK_CELL_RENDERER(it->data), nullptr,
                                              nullptr, nullptr);
    g_list_free(cells);
  }
  // A view that lives on until its window goes takes its columns down one
  // by one; with the accessibility bridge loaded, each column removed is
  // reported cell by cell, for every row. Without rows that costs nothing.
  // The handlers are gone first: the new model's selection change is no
  // event of the list.
  if (gtk_tree_view_get_model(view())) attach(0);
  gtk_tree_view_set_search_column(view(), -1);  // no search starts any more
}

void FunctionList::postEvent() const {
  EventWait::postControl(gtk_widget_get_toplevel(scrolled_), scrolled_);
}

void FunctionList::onSelectionChanged(GtkTreeSelection*, gpointer self) {
  static_cast<FunctionList*>(self)->postEvent();
}

gboolean FunctionList::onButtonReleased(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<FunctionList*>(self)->postEvent();
  return FALSE;  // the toolkit's own handling goes on
}

void FunctionList::addTextCell(GtkTreeViewColumn* column, int cell) {
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_tree_view_column_pack_start(column, text, TRUE);
  textCells_[cell] = {this, cell};
  gtk_tree_view_column_set_cell_data_func(column, text, showText, &textCells_[cell], nullptr);
  if (cell == 0) name_ = text;
}

// Hands the view `count` rows in one step; it lays them out without hearing
// of each one. A new model drops the view's search column; the search goes
// on by it.
void FunctionList::attach(int count) {
  GtkTreeModel* model = RowSlots::create(count);
  gtk_tree_view_set_model(view(), model);
  g_object_unref(model);  // the view holds the model
  gtk_tree_view_set_search_column(view(), kSearchColumn);
  model_ = model;
  search_.reset();
}

void FunctionList::addColumn(int position, const std::string& title, int width) {
  GtkTreeViewColumn* column = newColumn(title, width);
  addTextCell(column, position);
  gtk_tree_view_insert_column(view(), column, position);
  gtk_tree_view_set_headers_clickable(view(), FALSE);
}

GtkTreeViewColumn* FunctionList::column(int position) const {
  return gtk_tree_view_get_column(view(), position);
}

void FunctionList::clear() {
  // Unselect first so that the selection change is reported like any other;
  // then swap in an empty model, which drops every row without a repaint
  // per row, and only then the rows it showed.
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view()));
  attach(0);
  std::vector<FunctionRow>().swap(rows_);
}

void FunctionList::appendRow(const std::string& text) {
  matchModel();
  // The row exists before the view hears of it.
  rows_.push_back(rowFromText(text));
  RowSlots::append(model_);
  search_.reset();
}

void FunctionList::appendRows(const std::vector<std::string>& texts) {
  RowBatch batch;
  batch.rows_.reserve(texts.size());
  for (const auto& text : texts) batch.add(text);
  appendRows(std::move(batch));
}

void FunctionList::appendRows(RowBatch batch) {
  if (batch.rows_.empty()) {
    matchModel();
    return;
  }
  if (rows_.empty()) {
    // Nothing to keep: the batch's rows become the list's. A batch filled
    // without knowing its size has grown by doubling; the unused end was
    // never written, so it takes address space but no memory, and keeping
    // it spares a copy of every row after the listing has ended.
    rows_ = std::move(batch.rows_);
    search_.reset();
    int prepared = RowSlots::count(model_);
    // The view laid out ahead keeps its work when it was told the right
    // count, or a few rows too many: a removal costs the view far more than
    // a row of a fresh layout, so only a short tail is taken off.
    if (prepared >= count() && prepared - count() <= kTrimmedAtMost) {
      while (RowSlots::count(model_) > count()) RowSlots::removeLast(model_);
    } else {
      attach(count());
    }
    return;
  }
  int selected = selectedIndex();
  rows_.reserve(rows_.size() + batch.rows_.size());
  for (auto& row : batch.rows_) rows_.push_back(std::move(row));
  attach(count());
  if (selected >= 0) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(selected, -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(view()), path);
    gtk_tree_path_free(path);
  }
}

void FunctionList::prepareRows(int count) {
  if (!rows_.empty() || count <= 0) return;
  attach(count);
  // The layout the toolkit would make at its next resize, made now: with
  // one node per row it is the part of the view's work that grows with the
  // rows.
  GtkWidget* top = gtk_widget_get_toplevel(scrolled_);
  if (gtk_widget_is_toplevel(top) && GTK_IS_CONTAINER(top))
    gtk_container_check_resize(GTK_CONTAINER(top));
}

// The view shows exactly the list's rows again after rows were prepared.
void FunctionList::matchModel() {
  if (RowSlots::count(model_) != count()) attach(count());
}

int FunctionList::count() const { return static_cast<int>(rows_.size()); }

int FunctionList::selectedIndex() const {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view()), &model, &iter))
    return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  int index = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return index;
}

bool FunctionList::iterAt(int row, GtkTreeIter* iter) const {
  return row >= 0 && row < count() &&
         gtk_tree_model_iter_nth_child(model_, iter, nullptr, row);
}

int FunctionList::rowState(int row) const {
  GtkTreeIter iter;
  if (!iterAt(row, &iter)) return 0;
  bool selected = gtk_tree_selection_iter_is_selected(gtk_tree_view_get_selection(view()), &iter);
  return (selected ? kSelected : 0) | (rows_[row].ticked ? kTicked : 0);
}

bool FunctionList::isTicked(int row) const { return rowState(row) & kTicked; }

namespace {

template <class Row>
auto& cellOf(Row& row, int column) {
  return column == 0 ? row.name : column == 1 ? row.parameters : row.returnType;
}

}  // namespace

std::string FunctionList::cellText(int row, int column) const {
  if (!validColumn(column) || row < 0 || row >= count()) return {};
  return cellOf(rows_[row], column);
}

void FunctionList::setCellText(int row, int column, const std::string& text) {
  if (!validColumn(column) || row < 0 || row >= count()) return;
  cellOf(rows_[row], column) = beforeNul(text);
  if (column == 0) search_.reset();
  rowChanged(row);
}

// The view redraws the row (and accessibility hears of it) as after a
// change in its model.
void FunctionList::rowChanged(int row) {
  GtkTreeIter iter;
  if (!iterAt(row, &iter)) return;
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_model_row_changed(model_, path, &iter);
  gtk_tree_path_free(path);
}

// The row that a model row of the view stands for; nullptr for a model that
// is not the list's.
const FunctionRow* FunctionList::rowOf(GtkTreeModel* model, GtkTreeIter* iter) const {
  if (model != model_) return nullptr;
  int index = RowSlots::index(iter);
  return index >= 0 && index < count() ? &rows_[index] : nullptr;
}

void FunctionList::showTick(GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel* model,
                            GtkTreeIter* iter, gpointer self) {
  const FunctionRow* row = static_cast<FunctionList*>(self)->rowOf(model, iter);
  g_object_set(renderer, "active", row && row->ticked, nullptr);
}

void FunctionList::showText(GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel* model,
                            GtkTreeIter* iter, gpointer textCell) {
  const auto* shown = static_cast<const TextCell*>(textCell);
  const FunctionRow* row = shown->list->rowOf(model, iter);
  g_object_set(renderer, "text", row ? cellOf(*row, shown->cell).c_str() : "", nullptr);
}

// --- Search and tooltips -------------------------------------------------------

// The toolkit's search asks, row by row, whether a row differs from the typed
// text: FALSE stops it there. The model's iterators name their rows, so each
// answer is a look into a table of the rows that hold the text, made in one
// pass whenever the text is not the one the table was made for.
gboolean FunctionList::nameDiffers(GtkTreeModel* model, gint, const gchar* typed,
                                   GtkTreeIter* iter, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  const FunctionRow* found = list->rowOf(model, iter);
  if (!found) return TRUE;
  auto row = static_cast<std::size_t>(found - list->rows_.data());
  if (!list->search_ || list->search_->typed() != typed) list->searchFor(typed);
  return !list->holds_[row];
}

void FunctionList::startSearch() {
  gtk_widget_grab_focus(GTK_WIDGET(view()));
  gboolean started = FALSE;  // the search opens only in a focused view
  g_signal_emit_by_name(view(), "start-interactive-search", &started);
}

// The names are tried in one pass over the rows, apart from the toolkit's
// pass over its own, so that each pass keeps its data in the caches.
void FunctionList::searchFor(const char* typed) {
  search_.emplace(typed);
  holds_.assign(rows_.size(), false);
  for (std::size_t i = 0; i < rows_.size(); ++i) holds_[i] = search_->foundIn(rows_[i].name);
}

// Whether the name in `iter`'s row is wider than what column 0 leaves it
// at the column's present width.
bool FunctionList::nameIsCut(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) const {
  GtkTreeViewColumn* column0 = column(0);
  gtk_tree_view_column_cell_set_cell_data(column0, model, iter, FALSE, FALSE);
  gint start = 0, width = 0;
  if (!gtk_tree_view_column_cell_get_position(column0, name_, &start, &width)) return false;
  GdkRectangle cell;
  gtk_tree_view_get_cell_area(view(), path, column0, &cell);
  gint needed = 0;
  gtk_cell_renderer_get_size(name_, GTK_WIDGET(view()), nullptr, nullptr, nullptr, &needed,
                             nullptr);
  return needed > std::min(width, cell.width - start);
}

gboolean FunctionList::onQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard,
                                      GtkTooltip* tooltip, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  GtkTreeModel* model = nullptr;
  GtkTreePath* path = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_view_get_tooltip_context(list->view(), &x, &y, keyboard, &model, &path, &iter))
    return FALSE;
  GtkTreeViewColumn* column0 = list->column(0);
  GtkTreeViewColumn* under = column0;  // a keyboard tooltip is the cursor row's name
  if (!keyboard &&
      !gtk_tree_view_get_path_at_pos(list->view(), x, y, nullptr, &under, nullptr, nullptr))
    under = nullptr;
  const FunctionRow* row = list->rowOf(model, &iter);
  bool shown = row && under == column0 && list->nameIsCut(model, &iter, path);
  if (shown) {
    gtk_tooltip_set_text(tooltip, row->name.c_str());
    gtk_tree_view_set_tooltip_cell(list->view(), tooltip, path, column0, nullptr);
  }
  gtk_tree_path_free(path);
  return shown;
}

// --- Batches ------------------------------------------------------------------

void FunctionList::RowBatch::add(std::string_view text) { rows_.push_back(rowFromText(text)); }

void FunctionList::RowBatch::add(std::string_view name, std::string_view parameters,
                                 std::string_view returnType) {
  FunctionRow& row = rows_.emplace_back();
  row.name.assign(beforeNul(name));
  row.parameters.assign(beforeNul(parameters));
  row.returnType.assign(beforeNul(returnType));
}

void FunctionList::RowBatch::reserve(int count) {
  if (count > 0) rows_.reserve(static_cast<std::size_t>(count));
}

// --- Ticks ----------------------------------------------------------------------

namespace {

struct GdkEventDeleter {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};

// Whether the event being handled is a pointer button's: the toolkit then
// activates the tick cell for a click anywhere in column 0, its name
// included.
bool handlingClick() {
  std::unique_ptr<GdkEvent, GdkEventDeleter> event(gtk_get_current_event());
  if (!event) return false;
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void FunctionList::flipTick(int row) {
  rows_[row].ticked = !rows_[row].ticked;
  rowChanged(row);
  postEvent();
}

// Space ticks the cursor row, wherever the pointer is. Taken here, before
// the view's own binding, which would activate the tick cell only while
// column 0 holds the keyboard focus: one flip per press either way. With
// no cursor row the key goes on to the view (and its search).
gboolean FunctionList::onKeyPressed(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  if (event->keyval != GDK_space && event->keyval != GDK_KP_Space) return FALSE;
  if (event->state & gtk_accelerator_get_default_mod_mask()) return FALSE;
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(list->view(), &cursor, nullptr);
  if (!cursor) return FALSE;
  int row = gtk_tree_path_get_indices(cursor)[0];
  gtk_tree_path_free(cursor);
  if (row < 0 || row >= list->count()) return FALSE;
  list->flipTick(row);
  return TRUE;
}

void FunctionList::onToggled(GtkCellRendererToggle*, gchar* pathText, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  GtkTreeIter iter;
  if (!gtk_tree_model_get_iter_from_string(list->model_, &iter, pathText))
    return;
  GtkTreePath* path = gtk_tree_path_new_from_string(pathText);
  int row = gtk_tree_path_get_indices(path)[0];
  if (!handlingClick()) {
    // The keyboard's or an assistive tool's activation of the cell: no
    // pointer took part, so none is looked at.
    gtk_tree_path_free(path);
    if (row >= 0 && row < list->count()) list->flipTick(row);
    return;
  }

  // A click counts only on the check box: the tick flips when the pointer
  // lies over the check box cell, both edges included.
  gint x = 0, y = 0, treeX = 0, treeY = 0;
  gtk_widget_get_pointer(GTK_WIDGET(list->view()), &x, &y);
  gtk_tree_view_convert_widget_to_tree_coords(list->view(), x, y, &treeX, &treeY);
  gint start = 0, width = 0;
  GtkTreeViewColumn* column0 = list->column(0);
  bool found = gtk_tree_view_column_cell_get_position(column0, list->toggle_, &start, &width);
  GdkRectangle cell;
  gtk_tree_view_get_cell_area(list->view(), path, column0, &cell);
  gtk_tree_path_free(path);
  if (!found || row < 0 || row >= list->count()) return;
  gint cellX = 0, cellY = 0;
  gtk_tree_view_convert_bin_window_to_tree_coords(list->view(), cell.x, cell.y, &cellX, &cellY);
  if (treeX < cellX + start || treeX > cellX + start + width) return;
  list->flipTick(row);
}
