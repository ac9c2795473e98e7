// The checkbox list of functions: the program's only working data. One row
// per function with an export tick and the texts Function, Parameter(s) and
// Return-Type. Every selection change, tick flip and click is posted to the
// event loop as a control event of the list.
#pragma once

#include "app/function_row.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string>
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
  ~FunctionList();
  FunctionList(const FunctionList&) = delete;
  FunctionList& operator=(const FunctionList&) = delete;

  // Adds a fixed-width, user-resizable text column at `position`.
  void addColumn(int position, const std::string& title, int width);

  // Removes every row at once: count 0, selected index -1.
  void clear();
  // Adds one unticked row at the end; `text` holds up to three cells
  // separated by line feeds (more are dropped, missing ones read empty).
  void appendRow(const std::string& text);
  // Same as appendRow for each text in order, without a redraw per row.
  void appendRows(const std::vector<std::string>& texts);

  int count() const;
  // The selected row, -1 when none is.
  int selectedIndex() const;
  // kSelected | kTicked bits; 0 for a row that does not exist.
  int rowState(int row) const;
  bool isTicked(int row) const;
  // Empty for a cell never written, a missing row or a column outside 0..2.
  std::string cellText(int row, int column) const;
  // Ignored for a missing row or a column outside 0..2.
  void setCellText(int row, int column, const std::string& text);
  // Every row in list order, as plain values.
  std::vector<FunctionRow> rows() const;

  // The scrolled window that carries the list's position and size.
  GtkWidget* widget() const { return scrolled_; }
  GtkTreeView* view() const { return view_; }
  GtkTreeViewColumn* column(int position) const;
  GtkCellRenderer* toggleRenderer() const { return toggle_; }

 private:
  FunctionList() = default;
  bool iterAt(int row, GtkTreeIter* iter) const;
  GtkListStore* newStore() const;
  void attach(GtkListStore* store);
  static void onToggled(GtkCellRendererToggle* renderer, gchar* path, gpointer self);

  GtkWidget* scrolled_ = nullptr;
  GtkTreeView* view_ = nullptr;
  GtkListStore* store_ = nullptr;  // owned by the view
  GtkCellRenderer* toggle_ = nullptr;
};
