/*
 * Keeps row r as bit r % 64 of word r / 64, beside a running count that changes only when a bit
 * really flips. The queries use the count to stop early and pick out set bits lowest first. They
 * do not test size_, so bits at or past it must stay zero.
 */
#include "app/list/row_set.hpp"

#include <bit>

void RowSet::reset(int rows) {
  size_ = rows > 0 ? rows : 0;
  words_.assign((static_cast<std::size_t>(size_) + 63) / 64, 0);
  count_ = 0;
}

void RowSet::resize(int rows) {
  rows = rows > 0 ? rows : 0;
  // Done while size_ still has its old value, since set() ignores rows past it. Bits left in the
  // last kept word would reappear when the set grows again.
  for (int row = rows; row < size_ && count_ > 0; ++row) set(row, false);
  size_ = rows;
  words_.resize((static_cast<std::size_t>(size_) + 63) / 64, 0);
}

void RowSet::set(int row, bool in) {
  if (row < 0 || row >= size_) return;
  std::uint64_t& word = words_[static_cast<std::size_t>(row) / 64];
  const std::uint64_t bit = std::uint64_t{1} << (row % 64);
  if (((word & bit) != 0) == in) return;
  word ^= bit;
  count_ += in ? 1 : -1;
}

bool RowSet::contains(int row) const {
  if (row < 0 || row >= size_) return false;
  return (words_[static_cast<std::size_t>(row) / 64] >> (row % 64)) & 1;
}

int RowSet::first() const {
  if (count_ == 0) return -1;
  for (std::size_t i = 0; i < words_.size(); ++i)
    if (words_[i]) return static_cast<int>(i * 64) + std::countr_zero(words_[i]);
  return -1;
}

std::vector<int> RowSet::rows() const {
  std::vector<int> found;
  found.reserve(static_cast<std::size_t>(count_));
  for (std::size_t i = 0; i < words_.size() && found.size() < static_cast<std::size_t>(count_);
       ++i)
    for (std::uint64_t word = words_[i]; word; word &= word - 1)
      found.push_back(static_cast<int>(i * 64) + std::countr_zero(word));
  return found;
}

int RowSet::nth(int n) const {
  if (n < 0 || n >= count_) return -1;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    std::uint64_t word = words_[i];
    const int inWord = std::popcount(word);
    if (n >= inWord) {
      n -= inWord;
      continue;
    }
    // Each pass clears the lowest set bit: with n = 1, 0b10110 becomes 0b10100, whose lowest bit
    // gives 2.
    for (; n > 0; --n) word &= word - 1;
    return static_cast<int>(i * 64) + std::countr_zero(word);
  }
  return -1;
}
