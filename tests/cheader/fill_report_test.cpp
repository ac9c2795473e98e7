// The texts of the "Info" and "Error" boxes.
#include "cheader/fill_report.hpp"

#include <gtest/gtest.h>

namespace {

using FillReport::Counts;

// One Counts object is changed step by step, so each later expectation builds on the fields set
// before it. In this first call unbindable, kept and errors still hold their defaults, and only
// the "Filled" sentence may come out.
TEST(FillReport, InfoGivesOnlyTheCountsThatAreNotZero) {
  Counts counts;
  counts.header = "zlib.h";
  counts.filled = 80;
  counts.rows = 88;
  EXPECT_EQ(FillReport::info(counts), "Filled 80 of 88 rows from zlib.h.");

  // With each count at one, the wording must be singular throughout: "function", "was", "row",
  // "error".
  counts.unbindable = {"gzprintf"};
  counts.kept = 1;
  counts.errors = 1;
  EXPECT_EQ(FillReport::info(counts),
            "Filled 80 of 88 rows from zlib.h.\n"
            "1 declared function cannot be bound by a prototype and was left as it was: "
            "gzprintf.\n"
            "1 row that was already edited or filled in was kept as it is.\n"
            "clang reported 1 error while reading it; an include folder may be missing.");

  // Zero filled rows still give the first sentence, and its noun follows the total, not the filled
  // count: "0 of 1 row". The other three counts now take the plural.
  counts.filled = 0;
  counts.rows = 1;
  counts.unbindable = {"a", "b"};
  counts.kept = 3;
  counts.errors = 20;
  EXPECT_EQ(FillReport::info(counts),
            "Filled 0 of 1 row from zlib.h.\n"
            "2 declared functions cannot be bound by a prototype and were left as they "
            "were: a, b.\n"
            "3 rows that were already edited or filled in were kept as they are.\n"
            "clang reported 20 errors while reading it; an include folder may be missing.");
}

TEST(FillReport, InfoNamesTheFirstTenUnbindableFunctions) {
  Counts counts;
  counts.header = "many.h";
  counts.rows = 12;
  // Twelve names, "a" to "l": ten are listed and 12 - 10 = 2 are summed up as "2 more".
  for (char c = 'a'; c <= 'l'; ++c) counts.unbindable.push_back(std::string(1, c));
  EXPECT_EQ(FillReport::info(counts),
            "Filled 0 of 12 rows from many.h.\n"
            "12 declared functions cannot be bound by a prototype and were left as they "
            "were: a, b, c, d, e, f, g, h, i, j and 2 more.");
  // Two names fewer leaves exactly ten, the boundary at which the list ends without an "and 0
  // more".
  counts.unbindable.pop_back();
  counts.unbindable.pop_back();
  EXPECT_EQ(FillReport::info(counts),
            "Filled 0 of 12 rows from many.h.\n"
            "10 declared functions cannot be bound by a prototype and were left as they "
            "were: a, b, c, d, e, f, g, h, i, j.");
}

TEST(FillReport, ErrorTexts) {
  EXPECT_EQ(FillReport::noneDeclared("stdio.h", 0),
            "stdio.h declares none of the functions in the list.");
  // The sentence about clang is added only for a count above zero.
  EXPECT_EQ(FillReport::noneDeclared("x.h", 2),
            "x.h declares none of the functions in the list.\n"
            "clang reported 2 errors while reading it; an include folder may be missing.");
  using FillReport::Unreadable;
  EXPECT_EQ(FillReport::unreadable("a.h", Unreadable::Missing), "a.h cannot be opened.");
  EXPECT_EQ(FillReport::unreadable("a.h", Unreadable::Empty), "a.h is empty.");
  EXPECT_EQ(FillReport::unreadable("a.so", Unreadable::NotText), "a.so is not a text file.");
  EXPECT_EQ(FillReport::unreadable("a.h", Unreadable::Unparsed),
            "a.h cannot be read as a C header.");
  // Only the word "libclang" is required, so the rest of this text may be reworded freely.
  EXPECT_NE(FillReport::unreadable("a.h", Unreadable::NoLibclang).find("libclang"),
            std::string::npos);
}

}  // namespace
