#include "app/list/row_set.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows on both sides of the 64-row words, the first and the last.
TEST(RowSetTest, KeepsCountsAndFindsRowsAcrossWords) {
  RowSet set;
  set.reset(200);
  EXPECT_EQ(set.count(), 0);
  EXPECT_EQ(set.first(), -1);
  for (int row : {199, 64, 63, 0, 130, 64}) set.set(row, true);  // 64 twice
  EXPECT_EQ(set.count(), 5);
  EXPECT_EQ(set.first(), 0);
  EXPECT_EQ(set.rows(), (std::vector<int>{0, 63, 64, 130, 199}));
  for (int n = 0; n < 5; ++n) EXPECT_EQ(set.nth(n), set.rows()[n]) << n;
  EXPECT_EQ(set.nth(5), -1);
  EXPECT_EQ(set.nth(-1), -1);
  set.set(0, false);
  set.set(0, false);
  set.set(-1, true);
  set.set(200, true);  // outside: ignored
  EXPECT_EQ(set.count(), 4);
  EXPECT_EQ(set.first(), 63);
  EXPECT_TRUE(set.contains(130));
  EXPECT_FALSE(set.contains(131));
  EXPECT_FALSE(set.contains(200));
  EXPECT_FALSE(set.contains(-1));
}

// Shrinking drops the rows beyond the new end, also in a word kept in
// part; growing adds empty rows.
TEST(RowSetTest, ResizeKeepsTheRowsBelowTheNewEnd) {
  RowSet set;
  set.reset(200);
  for (int row : {3, 70, 71, 150}) set.set(row, true);
  set.resize(71);
  EXPECT_EQ(set.rows(), (std::vector<int>{3, 70}));
  EXPECT_EQ(set.count(), 2);
  set.resize(300);
  EXPECT_FALSE(set.contains(71));
  set.set(299, true);
  EXPECT_EQ(set.rows(), (std::vector<int>{3, 70, 299}));
  set.reset(10);
  EXPECT_EQ(set.count(), 0);
  EXPECT_EQ(set.first(), -1);
}

}  // namespace
