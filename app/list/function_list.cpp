#include "app/list/function_list.hpp"

#include "app/control_font.hpp"
#include "app/event_wait.hpp"
#include "app/list/list_view.hpp"
#include "app/list/row_slots.hpp"
#include "app/toolkit_owners.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// What the toolkit's view costs per row, against laying a row out afresh:
// adding a row to a layout costs about four times that, taking one off
// about eight.
constexpr long long kAddedRowCost = 4;
constexpr long long kRemovedRowCost = 8;

bool validColumn(int column) { return column >= 0 && column < kColumnCount; }

// Beyond this many rows changed at once, the view is redrawn whole rather
// than told of each row.
constexpr std::size_t kRowByRowChanges = 256;

// Beyond this many rows selected, a row found by the search is selected
// alone by unselecting every row at once rather than row by row.
constexpr int kRowByRowUnselects = 64;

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
  std::string* cells[kColumnCount] = {&row.name, &row.parameters, &row.returnType};
  for (std::string* cell : cells) {
    auto end = text.find('\n');
    cell->assign(beforeNul(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return row;
}

}  // namespace

// --- Building the list ---------------------------------------------------------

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
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
  gtk_tree_selection_set_select_function(selection, onSelecting, this, nullptr);
  g_signal_connect(selection, "changed", G_CALLBACK(onSelectionChanged), this);
  g_signal_connect(view(), "cursor-changed", G_CALLBACK(onCursorChanged), this);
  ListView::setSelectedRows(GTK_WIDGET(view()), &selected_);
  g_signal_connect(view(), "button-press-event", G_CALLBACK(onButtonPressed), this);
  g_signal_connect(view(), "button-release-event", G_CALLBACK(onButtonReleased), this);
  g_signal_connect(view(), "key-press-event", G_CALLBACK(onKeyPressed), this);
  g_signal_connect(view(), "focus-out-event", G_CALLBACK(onFocusOut), this);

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
  addTextCell(column, kFunctionColumn);
  gtk_tree_view_append_column(view(), column);
  gtk_tree_view_set_headers_clickable(view(), FALSE);
}

// Type-ahead search over the names through the list's own box, and
// tooltips asked for only when the pointer rests on a row, so that neither
// costs anything per row while rows are added or scrolled. The toolkit's
// own search, which tries every row from the first on each key, is off
// (without a search column not even its Ctrl+F starts it).
void FunctionList::enableSearch() {
  gtk_tree_view_set_enable_search(view(), FALSE);
  gtk_tree_view_set_search_column(view(), -1);
  popup_ = std::make_unique<SearchPopup>(
      GTK_WIDGET(view()),
      SearchPopup::Listener{[this](const std::string& typed) { searchTyped(typed); },
                            [this](bool forward) { searchStep(forward); },
                            [this] { searchClosed(); }});
  g_signal_connect(view(), "start-interactive-search", G_CALLBACK(onStartSearch), this);
  gtk_widget_set_has_tooltip(GTK_WIDGET(view()), TRUE);
  g_signal_connect(view(), "query-tooltip", G_CALLBACK(onQueryTooltip), this);
}

void FunctionList::addTextCell(GtkTreeViewColumn* column, int cell) {
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_tree_view_column_pack_start(column, text, TRUE);
  textCells_[cell] = {this, cell};
  gtk_tree_view_column_set_cell_data_func(column, text, showText, &textCells_[cell], nullptr);
  if (cell == kFunctionColumn) name_ = text;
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

FunctionList::~FunctionList() {
  // Every handler and cell data function that was given the list goes. A
  // view destroyed already (its window went first) has let go of its
  // selection and columns, and their handlers went with them.
  g_signal_handlers_disconnect_by_data(view(), this);
  ListView::setSelectedRows(GTK_WIDGET(view()), nullptr);
  if (GtkTreeSelection* selection = gtk_tree_view_get_selection(view())) {
    g_signal_handlers_disconnect_by_data(selection, this);
    gtk_tree_selection_set_select_function(selection, onSelecting, nullptr, nullptr);
  }
  if (column(0)) g_signal_handlers_disconnect_by_data(toggle_, this);
  for (int position = 0; GtkTreeViewColumn* shown = column(position); ++position) {
    GListPtr cells(gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(shown)));
    for (GList* it = cells.get(); it; it = it->next)
      gtk_tree_view_column_set_cell_data_func(shown, GTK_CELL_RENDERER(it->data), nullptr,
                                              nullptr, nullptr);
  }
  // A view that lives on until its window goes takes its columns down one
  // by one; with the accessibility bridge loaded, each column removed is
  // reported cell by cell, for every row. Without rows that costs nothing.
  // The handlers are gone first: the new model's selection change is no
  // event of the list.
  if (gtk_tree_view_get_model(view())) attach(0);
  popup_.reset();
}

// --- Rows ----------------------------------------------------------------------

void FunctionList::clear() {
  // Unselect first so that the selection change is reported like any other;
  // then swap in an empty model, which drops every row without a repaint
  // per row, and only then the rows it showed.
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view()));
  attach(0);
  std::vector<FunctionRow>().swap(rows_);
  declared_.clear();
}

void FunctionList::appendRow(const std::string& text) {
  resizeView(count());
  // The row exists before the view hears of it.
  rows_.push_back(rowFromText(text));
  RowSlots::append(model_);
  selected_.resize(count());
  search_.forget();
}

void FunctionList::appendRows(const std::vector<std::string>& texts) {
  std::vector<FunctionRow> rows;
  rows.reserve(texts.size());
  for (const auto& text : texts) rows.push_back(rowFromText(text));
  appendPlainRows(std::move(rows));
}

void FunctionList::appendPlainRows(std::vector<FunctionRow> rows) {
  if (rows_.empty()) {
    // Nothing to keep: the rows become the list's, and the view, laid out
    // ahead or not, is brought to their number.
    rows_ = std::move(rows);
    search_.forget();
    resizeView(count());
    return;
  }
  if (rows.empty()) return;
  std::vector<int> selected = selectedRows();
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  attach(count());
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view());
  for (int row : selected) {
    TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
    gtk_tree_selection_select_path(selection, path.get());
  }
}

// --- The view and the rows it holds --------------------------------------------

// Hands the view `count` rows in one step; it lays them out without hearing
// of each one; no row of it is selected.
void FunctionList::attach(int count) {
  GtkTreeModel* model = RowSlots::create(count);
  gtk_tree_view_set_model(view(), model);
  g_object_unref(model);  // the view holds the model
  model_ = model;
  selected_.reset(count);
  asked_.clear();
  search_.forget();
}

void FunctionList::layOutAhead(int rows) {
  if (!rows_.empty()) return;
  resizeView(rows >= kAheadFrom ? rows : 0);
  // The layout the toolkit would make at its next resize, made now: with
  // one node per row it is the part of the view's work that grows with the
  // rows.
  GtkWidget* top = gtk_widget_get_toplevel(scrolled_);
  if (gtk_widget_is_toplevel(top) && GTK_IS_CONTAINER(top))
    gtk_container_check_resize(GTK_CONTAINER(top));
}

// Brings the view to `rows` rows: by adding or taking off rows at its end
// where that costs less than laying them all out afresh, afresh otherwise.
// With the toolkit's accessibility module loaded, whose accessible hears of
// every row added or taken off, always afresh: it then hears of one change.
void FunctionList::resizeView(int rows) {
  const int held = RowSlots::count(model_);
  if (held == rows) return;
  const long long stepwise =
      held < rows ? (rows - held) * kAddedRowCost : (held - rows) * kRemovedRowCost;
  if (stepwise > rows || GTK_IS_ACCESSIBLE(gtk_widget_get_accessible(GTK_WIDGET(view())))) {
    attach(rows);
    return;
  }
  while (RowSlots::count(model_) < rows) RowSlots::append(model_);
  while (RowSlots::count(model_) > rows) RowSlots::removeLast(model_);
  selected_.resize(rows);
}

// --- Reading and writing rows --------------------------------------------------

int FunctionList::count() const { return static_cast<int>(rows_.size()); }

int FunctionList::selectedIndex() const {
  int row = selected_.first();
  return rowAt(row) ? row : -1;
}

// The one check of a row index: a row of the list, or none for an index
// outside it, among them the rows a view laid out ahead holds.
const FunctionRow* FunctionList::rowAt(int index) const {
  return index >= 0 && index < count() ? &rows_[index] : nullptr;
}

FunctionRow* FunctionList::rowAt(int index) {
  return const_cast<FunctionRow*>(std::as_const(*this).rowAt(index));
}

bool FunctionList::iterAt(int row, GtkTreeIter* iter) const {
  return rowAt(row) && gtk_tree_model_iter_nth_child(model_, iter, nullptr, row);
}

int FunctionList::rowState(int row) const {
  if (!rowAt(row)) return 0;
  return (selected_.contains(row) ? kSelected : 0) | (rows_[row].ticked ? kTicked : 0);
}

bool FunctionList::isTicked(int row) const { return rowState(row) & kTicked; }

namespace {

template <class Row>
auto& cellOf(Row& row, int column) {
  return column == kFunctionColumn     ? row.name
         : column == kParametersColumn ? row.parameters
                                       : row.returnType;
}

}  // namespace

std::string FunctionList::cellText(int row, int column) const {
  const FunctionRow* found = rowAt(row);
  if (!validColumn(column) || !found) return {};
  return cellOf(*found, column);
}

void FunctionList::setCellText(int row, int column, const std::string& text) {
  FunctionRow* found = rowAt(row);
  if (!validColumn(column) || !found) return;
  cellOf(*found, column) = beforeNul(text);
  if (column == kFunctionColumn) search_.forget();
  rowChanged(row);
}

void FunctionList::setCellTexts(const std::vector<int>& rows, int column,
                                const std::string& text) {
  if (!validColumn(column)) return;
  std::vector<int> written;
  written.reserve(rows.size());
  const std::string_view kept = beforeNul(text);
  for (int row : rows) {
    FunctionRow* found = rowAt(row);
    if (!found) continue;
    cellOf(*found, column) = kept;
    written.push_back(row);
  }
  if (column == kFunctionColumn) search_.forget();
  rowsChanged(written);
}

void FunctionList::setRowTexts(const std::vector<RowChange>& changes) {
  std::vector<int> written;
  written.reserve(changes.size());
  for (const RowChange& change : changes) {
    FunctionRow* found = rowAt(change.row);
    if (!found) continue;
    found->parameters = beforeNul(change.parameters);
    if (change.returnType) found->returnType = beforeNul(*change.returnType);
    written.push_back(change.row);
  }
  rowsChanged(written);
}

void FunctionList::rowsChanged(const std::vector<int>& rows) {
  if (rows.size() <= kRowByRowChanges) {
    for (int row : rows) rowChanged(row);
    return;
  }
  // The cells are drawn from the rows: one redraw shows them all. With the
  // toolkit's accessibility module loaded, its cells still hear of each
  // row, so that their states follow.
  gtk_widget_queue_draw(GTK_WIDGET(view()));
  if (GTK_IS_ACCESSIBLE(gtk_widget_get_accessible(GTK_WIDGET(view()))))
    for (int row : rows) rowChanged(row);
}

// The view redraws the row (and accessibility hears of it) as after a
// change in its model.
void FunctionList::rowChanged(int row) {
  GtkTreeIter iter;
  if (!iterAt(row, &iter)) return;
  TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
  gtk_tree_model_row_changed(model_, path.get(), &iter);
}

// --- Drawing the cells ---------------------------------------------------------

// The row that a model row of the view stands for; nullptr for a model that
// is not the list's.
const FunctionRow* FunctionList::rowOf(GtkTreeModel* model, GtkTreeIter* iter) const {
  return model == model_ ? rowAt(RowSlots::index(iter)) : nullptr;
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

void FunctionList::startSearch() {
  gtk_widget_grab_focus(GTK_WIDGET(view()));
  gboolean started = FALSE;  // the search opens only in a focused view
  g_signal_emit_by_name(view(), "start-interactive-search", &started);
}

// Ctrl+F in the list, or startSearch: the box opens over a focused list.
// The toolkit's own handler, which would open its own box, never runs.
gboolean FunctionList::onStartSearch(GtkTreeView* view, gpointer self) {
  g_signal_stop_emission_by_name(view, "start-interactive-search");
  if (!gtk_widget_has_focus(GTK_WIDGET(view))) return FALSE;
  static_cast<FunctionList*>(self)->popup_->open();
  return TRUE;
}

void FunctionList::searchTyped(const std::string& typed) {
  if (typed.empty()) return;  // the text emptied: the selection stays
  search_.search(typed, rows_);
  showFound(search_.best());
}

void FunctionList::searchStep(bool forward) {
  int from = selectedIndex();
  int to = from < 0 ? search_.best() : forward ? search_.next(from) : search_.previous(from);
  if (to >= 0) showFound(to);
}

// The row the keys act on is the one the commands see selected: the row
// found becomes the cursor row, or with none found the cursor row is
// selected.
void FunctionList::searchClosed() {
  int row = selectedIndex() >= 0 ? selectedIndex() : cursorRow();
  if (rowAt(row) && (row != cursorRow() || selected_.count() != 1)) selectOnly(row);
}

// While the search is open, only the selection follows the rows found, row
// by row: moving the cursor unselects every row first, by a walk over all
// the view's rows. The cursor follows once, when the search closes. A
// large selection (Ctrl+A before typing) goes in that one walk all the
// same, and is one change rather than one per row.
void FunctionList::showFound(int row) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view());
  if (selected_.count() > kRowByRowUnselects) {
    gtk_tree_selection_unselect_all(selection);
  } else {
    for (int selected : selected_.rows()) {
      if (selected == row) continue;
      TreePathPtr path(gtk_tree_path_new_from_indices(selected, -1));
      gtk_tree_selection_unselect_path(selection, path.get());
    }
  }
  if (!rowAt(row) || selected_.contains(row)) return;
  TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
  gtk_tree_view_scroll_to_cell(view(), path.get(), nullptr, TRUE, 0.5, 0.0);
  gtk_tree_selection_select_path(selection, path.get());
}

void FunctionList::selectOnly(int row) {
  TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
  gtk_tree_view_set_cursor(view(), path.get(), nullptr, FALSE);
}

int FunctionList::cursorRow() const {
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(view(), &cursor, nullptr);
  if (!cursor) return -1;
  TreePathPtr owned(cursor);
  int row = gtk_tree_path_get_indices(cursor)[0];
  return rowAt(row) ? row : -1;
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
  GtkTreePath* given = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_view_get_tooltip_context(list->view(), &x, &y, keyboard, &model, &given, &iter))
    return FALSE;
  TreePathPtr path(given);
  GtkTreeViewColumn* column0 = list->column(0);
  GtkTreeViewColumn* under = column0;  // a keyboard tooltip is the cursor row's name
  if (!keyboard &&
      !gtk_tree_view_get_path_at_pos(list->view(), x, y, nullptr, &under, nullptr, nullptr))
    under = nullptr;
  const FunctionRow* row = list->rowOf(model, &iter);
  bool shown = row && under == column0 && list->nameIsCut(model, &iter, path.get());
  if (shown) {
    gtk_tooltip_set_text(tooltip, row->name.c_str());
    gtk_tree_view_set_tooltip_cell(list->view(), tooltip, path.get(), column0, nullptr);
  }
  return shown;
}

// --- Events of the list --------------------------------------------------------

void FunctionList::postEvent() const {
  EventWait::postControl(gtk_widget_get_toplevel(scrolled_), scrolled_);
}

void FunctionList::checkAsked() {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view());
  for (int row : asked_) {
    if (!rowAt(row)) continue;
    TreePathPtr path(gtk_tree_path_new_from_indices(row, -1));
    selected_.set(row, gtk_tree_selection_path_is_selected(selection, path.get()));
  }
  asked_.clear();
}

void FunctionList::onSelectionChanged(GtkTreeSelection*, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  list->checkAsked();
  list->postEvent();
}

void FunctionList::onCursorChanged(GtkTreeView*, gpointer self) {
  static_cast<FunctionList*>(self)->checkAsked();
}

// Asked by the selection before a row's selection flips (rows are always
// selectable), and about the cursor row when the cursor alone moves: the
// flip is noted here, and the row read back later (asked_).
gboolean FunctionList::onSelecting(GtkTreeSelection*, GtkTreeModel* model, GtkTreePath* path,
                                   gboolean selected, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);  // nullptr once the list has gone
  if (list && model == list->model_) {
    int row = gtk_tree_path_get_indices(path)[0];
    list->selected_.set(row, !selected);
    if (list->asked_.size() < kCheckedAsked) list->asked_.push_back(row);
  }
  return TRUE;
}

// A click in the list, or the list losing the focus, ends a search.
gboolean FunctionList::onButtonPressed(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<FunctionList*>(self)->popup_->close();
  return FALSE;
}

gboolean FunctionList::onFocusOut(GtkWidget*, GdkEventFocus*, gpointer self) {
  static_cast<FunctionList*>(self)->popup_->close();
  return FALSE;
}

gboolean FunctionList::onButtonReleased(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<FunctionList*>(self)->postEvent();
  return FALSE;  // the toolkit's own handling goes on
}

// --- Ticks ----------------------------------------------------------------------

namespace {

// Whether the event being handled is a pointer button's: the toolkit then
// activates the tick cell for a click anywhere in column 0, its name
// included.
bool handlingClick() {
  GdkEventPtr event(gtk_get_current_event());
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
  FunctionRow* flipped = rowAt(row);
  if (!flipped) return;
  flipped->ticked = !flipped->ticked;
  rowChanged(row);
  postEvent();
}

// All ticked become unticked; otherwise all become ticked.
void FunctionList::tickSelection() {
  std::vector<int> rows = selected_.rows();
  if (rows.empty()) {
    int cursor = cursorRow();
    if (cursor < 0) return;
    selectOnly(cursor);
    rows = {cursor};
  }
  bool allTicked = std::all_of(rows.begin(), rows.end(), [&](int row) { return rows_[row].ticked; });
  for (int row : rows) rows_[row].ticked = !allTicked;
  rowsChanged(rows);
  postEvent();
}

// The search box takes the keys while it is open, and a typed character
// opens it. Space and Return tick the selection, wherever the pointer is.
// Taken here, before the view's own bindings, which would activate the
// tick cell of the cursor row only while column 0 holds the keyboard focus.
// With no row to tick the key goes on to the view.
gboolean FunctionList::onKeyPressed(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  if (list->popup_->takeKey(event)) return TRUE;
  switch (event->keyval) {
    case GDK_space:
    case GDK_KP_Space:
    case GDK_Return:
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
      break;
    default:
      return FALSE;
  }
  if (event->state & gtk_accelerator_get_default_mod_mask()) return FALSE;
  if (list->selected_.count() == 0 && list->cursorRow() < 0) return FALSE;
  list->tickSelection();
  return TRUE;
}

void FunctionList::onToggled(GtkCellRendererToggle*, gchar* pathText, gpointer self) {
  auto* list = static_cast<FunctionList*>(self);
  GtkTreeIter iter;
  if (!gtk_tree_model_get_iter_from_string(list->model_, &iter, pathText))
    return;
  TreePathPtr path(gtk_tree_path_new_from_string(pathText));
  int row = gtk_tree_path_get_indices(path.get())[0];
  if (!handlingClick()) {
    // The keyboard's or an assistive tool's activation of the cell: no
    // pointer took part, so none is looked at.
    list->flipTick(row);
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
  gtk_tree_view_get_cell_area(list->view(), path.get(), column0, &cell);
  if (!found || !list->rowAt(row)) return;
  gint cellX = 0, cellY = 0;
  gtk_tree_view_convert_bin_window_to_tree_coords(list->view(), cell.x, cell.y, &cellX, &cellY);
  if (treeX < cellX + start || treeX > cellX + start + width) return;
  list->flipTick(row);
}
