// A set of row indexes of a list that may hold a million rows, as a bit per
// row: what the function list keeps of its selection, so that the selected
// rows are counted and found without asking the toolkit, whose answers walk
// every row. Toolkit-free, so that it is tested without a display.
#pragma once

#include <cstdint>
#include <vector>

class RowSet {
 public:
  // Makes room for rows 0..rows-1 and empties the set.
  void reset(int rows);
  // Makes room for rows 0..rows-1, keeping the rows below `rows` and
  // dropping the others.
  void resize(int rows);
  // Adds or removes `row`; a row outside 0..rows-1 is ignored.
  void set(int row, bool in);
  // Whether `row` is in the set; false for a row outside it.
  bool contains(int row) const;
  // The number of rows in the set, in constant time.
  int count() const { return count_; }
  // The lowest row in the set, -1 when it is empty: a pass over one word
  // per 64 rows at most.
  int first() const;
  // Every row in the set, lowest first.
  std::vector<int> rows() const;
  // The row at `n` (from 0) of rows(), -1 for an `n` outside 0..count()-1,
  // without building rows(): a pass over one word per 64 rows at most.
  int nth(int n) const;

 private:
  std::vector<std::uint64_t> words_;
  int size_ = 0;
  int count_ = 0;
};
