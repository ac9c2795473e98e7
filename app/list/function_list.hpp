// The checkbox list of functions: the program's only working data. One row
// per function with an export tick and the texts Function, Parameter(s) and
// Return-Type. Every selection change, tick flip and click is posted to the
// event loop as a control event of the list.
//
// Any number of rows can be selected, as in any list of the toolkit: a click
// selects one row, Shift+click and Shift+Up/Down a range, Ctrl+click one
// row more or less, Ctrl+A every row.
//
// A click on a row's check box flips that row's tick alone (a click on the
// name only selects). Space and Return tick every selected row, or untick
// them all when every one is ticked already; with none selected, they
// select and flip the cursor row. Wherever the pointer is.
//
// Typing into the focused list (or Ctrl+F) opens its search box (SearchPopup):
// the best row for the text is selected (RowSearch: a name equal to it, case
// aside, else one that begins with it, else one that holds it); Down and Up
// go to the next and previous row that holds it. Once the box closes, the
// cursor row is selected. A name that its column cuts shows in full in a
// tooltip.
#pragma once

#include "app/list/declared_rows.hpp"
#include "app/list/function_row.hpp"
#include "app/list/name_search.hpp"
#include "app/list/row_set.hpp"
#include "app/list/search_popup.hpp"
#include "util/unique.hpp"

#include <gtk/gtk.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FunctionList {
 public:
  // Row-state bits.
  static constexpr int kSelected = 1;
  static constexpr int kTicked = 2;

  // Builds the list with column 0 (its check boxes included) at (x, y) of
  // `parent`, sized width x height, and no rows.
  static std::unique_ptr<FunctionList> create(GtkFixed* parent, int x, int y, int width,
                                              int height, const std::string& title0,
                                              int width0);
  // The widgets may outlive the list a moment (the window goes after it):
  // from here on they no longer call into it.
  ~FunctionList();
  FunctionList(const FunctionList&) = delete;
  FunctionList& operator=(const FunctionList&) = delete;

  // Adds a fixed-width, user-resizable text column at `position`.
  void addColumn(int position, const std::string& title, int width);

  // Removes every row at once: count 0, selected index -1; what the C
  // headers declared of them goes with them.
  void clear();
  // Adds one unticked row at the end; `text` holds up to three cells
  // separated by line feeds (more are dropped, missing ones read empty).
  void appendRow(const std::string& text);
  // Same as appendRow for each text in order, without a redraw per row.
  void appendRows(const std::vector<std::string>& texts);
  // Adds `rows` at the end in one step, as appendRows does; into an empty
  // list they are taken over without a copy. Their cells hold no NUL (the
  // list keeps none).
  void appendPlainRows(std::vector<FunctionRow> rows);
  // While the list is empty, lets its view lay out `rows` rows ahead of the
  // rows themselves, which the next appendPlainRows brings (the import calls it
  // while readelf lists, as the expected number of rows grows or shrinks):
  // the view's share of the work is done before the rows are in. Fewer
  // than kAheadFrom rows are not laid out ahead, nor are any into a list
  // that holds rows. Nothing of the list changes, and the next change
  // (appendPlainRows, appendRows, appendRow, clear) shows only what the
  // list holds.
  void layOutAhead(int rows);
  static constexpr int kAheadFrom = 1000;

  int count() const;
  // The first selected row, -1 when none is: with one row selected, that
  // row.
  int selectedIndex() const;
  // How many rows are selected, and which, in list order.
  int selectedCount() const { return selected_.count(); }
  std::vector<int> selectedRows() const { return selected_.rows(); }
  // Writes `text` into `column` of each of `rows` (rows the list does not
  // hold are left out), with one redraw for them all.
  void setCellTexts(const std::vector<int>& rows, int column, const std::string& text);
  // kSelected | kTicked bits; 0 for a row that does not exist.
  int rowState(int row) const;
  bool isTicked(int row) const;
  // Writes each change's Parameter(s), and its Return-Type where it has
  // one, into the row it names, as setCellText does (rows the list does not
  // hold are left out), with one redraw for them all.
  void setRowTexts(const std::vector<RowChange>& changes);
  // Empty for a cell never written, a missing row or a column outside 0..2.
  std::string cellText(int row, int column) const;
  // Ignored for a missing row or a column outside 0..2.
  void setCellText(int row, int column, const std::string& text);
  // Every row in list order, as plain values; valid until the list next
  // changes (copy it to keep it longer).
  const std::vector<FunctionRow>& rows() const { return rows_; }

  // What the C headers the rows were filled from declare of them, for the
  // export; kept until the rows go (clear).
  DeclaredRows& declaredRows() { return declared_; }
  const DeclaredRows& declaredRows() const { return declared_; }

  // Gives the list the keyboard focus and opens its search, as Ctrl+F in
  // the list does.
  void startSearch();
  // Whether the search box is open.
  bool searching() const { return popup_ && popup_->isOpen(); }

  // The scrolled window that carries the list's position and size.
  GtkWidget* widget() const { return scrolled_; }
  GtkTreeView* view() const { return view_.get(); }
  GtkTreeViewColumn* column(int position) const;
  GtkCellRenderer* toggleRenderer() const { return toggle_; }

 private:
  // What a text renderer's data function needs: the list, and which of a
  // row's cells (0..2) the renderer shows.
  struct TextCell {
    FunctionList* list = nullptr;
    int cell = 0;
  };

  FunctionList() = default;
  void buildScrolledWindow(int width, int height);
  void buildView();
  void buildFirstColumn(const std::string& title, int width);
  void enableSearch();
  void searchTyped(const std::string& typed);
  void searchStep(bool forward);
  void searchClosed();
  // Makes `row` (a row of the list) the only selected row and the cursor
  // row, in sight.
  void selectOnly(int row);
  // Makes `row` the only selected row, in sight, leaving the cursor; with
  // -1, selects nothing.
  void showFound(int row);
  // The keys' tick: every selected row, or the cursor row when none is.
  void tickSelection();
  int cursorRow() const;
  // Tells the view (and its accessible) that `rows` changed: row by row
  // for a few, in one redraw for many.
  void rowsChanged(const std::vector<int>& rows);
  const FunctionRow* rowAt(int index) const;
  FunctionRow* rowAt(int index);
  bool iterAt(int row, GtkTreeIter* iter) const;
  void attach(int count);
  void resizeView(int rows);
  void addTextCell(GtkTreeViewColumn* column, int cell);
  void rowChanged(int row);
  // Flips the tick of a row the list holds and reports it like any change;
  // nothing for any other index.
  void flipTick(int row);
  void postEvent() const;
  const FunctionRow* rowOf(GtkTreeModel* model, GtkTreeIter* iter) const;
  bool nameIsCut(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) const;
  static void showTick(GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel* model,
                       GtkTreeIter* iter, gpointer self);
  static void showText(GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel* model,
                       GtkTreeIter* iter, gpointer textCell);
  static void onToggled(GtkCellRendererToggle* renderer, gchar* path, gpointer self);
  static void onSelectionChanged(GtkTreeSelection*, gpointer self);
  static void onCursorChanged(GtkTreeView*, gpointer self);
  // Reads back from the toolkit the rows it asked about lately (asked_).
  void checkAsked();
  static gboolean onButtonReleased(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean onKeyPressed(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onStartSearch(GtkTreeView*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean onButtonPressed(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean onSelecting(GtkTreeSelection*, GtkTreeModel* model, GtkTreePath* path,
                              gboolean selected, gpointer self);
  static gboolean onQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard,
                                 GtkTooltip* tooltip, gpointer self);

  GtkWidget* scrolled_ = nullptr;
  GObjectPtr<GtkTreeView> view_;  // one reference of the list's own
  // The rows' ticks and texts, in list order. The model beside them has
  // one row per entry and no values (RowSlots): it gives the view its rows,
  // while the cells are drawn from here, so that a row costs nothing beyond
  // its texts and the view's own node, and reading every row back is a
  // plain copy.
  //
  // The view may be ahead of the list: while the list is empty and laid
  // out ahead (layOutAhead), the model holds rows that rows_ does not yet.
  // Nothing is drawn then, and every way from a model row to a row of the
  // list goes through rowAt, which has none for them.
  std::vector<FunctionRow> rows_;
  DeclaredRows declared_;
  GtkTreeModel* model_ = nullptr;  // owned by the view
  GtkCellRenderer* toggle_ = nullptr;
  GtkCellRenderer* name_ = nullptr;  // the text renderer of column 0
  std::array<TextCell, 3> textCells_;
  // The selected rows, one bit per row of the view, kept as the selection
  // changes (onSelecting): the toolkit counts and finds them only by a walk
  // over every row.
  RowSet selected_;
  // The rows the selection asked about (onSelecting) since the selection was
  // last looked at, up to kCheckedAsked of them. Nearly every question comes
  // just before the row flips, but a move of the cursor alone asks about
  // the cursor row and flips nothing; so these are read back once the
  // selection has changed or the cursor has moved. A longer batch (every row
  // selected or unselected at once) flips as asked beyond them.
  std::vector<int> asked_;
  static constexpr std::size_t kCheckedAsked = 64;
  // The search: the rows that hold the text typed last, and its box.
  RowSearch search_;
  std::unique_ptr<SearchPopup> popup_;
};
