// The texts of the "Info" and "Error" boxes.
#include "cheader/fill_report.hpp"

#include <gtest/gtest.h>

namespace {

using FillReport::Counts;

// One Counts is changed step by step, so each expected text also depends on the fields set before
// it.
TEST(FillReport, InfoGivesOnlyTheCountsThatAreNotZero) {
  // Nothing but the header and the two row counts is set at first. The other fields must start out
  // zero or empty for the text to be a single line, which has no newline at its end.
  Counts counts;
  counts.header = "zlib.h";
  counts.filled = 80;
  counts.rows = 88;
  EXPECT_EQ(FillReport::info(counts), "Filled 80 of 88 rows from zlib.h.");

  // One of each gives the singular wording, while "88 rows" stays plural because that noun follows
  // the total.
  counts.unbindable = {"gzprintf"};
  counts.kept = 1;
  counts.errors = 1;
  EXPECT_EQ(FillReport::info(counts),
            "Filled 80 of 88 rows from zlib.h.\n"
            "1 declared function cannot be bound by a prototype and was left as it was: "
            "gzprintf.\n"
            "1 row that was already edited or filled in was kept as it is.\n"
            "clang reported 1 error while reading it; an include folder may be missing.");

  // Now the nouns swap: a total of 1 gives "row" and the other counts turn plural. Zero filled
  // rows still get their line. The numbers need not add up, as 3 kept of 1 row shows; only the
  // wording is tested.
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

// The number in the sentence is the size of the list, while the names stop at ten. Twelve names, a
// to l, thus give a to j and "2 more".
TEST(FillReport, InfoNamesTheFirstTenUnbindableFunctions) {
  Counts counts;
  counts.header = "many.h";
  counts.rows = 12;
  for (char c = 'a'; c <= 'l'; ++c) counts.unbindable.push_back(std::string(1, c));
  EXPECT_EQ(FillReport::info(counts),
            "Filled 0 of 12 rows from many.h.\n"
            "12 declared functions cannot be bound by a prototype and were left as they "
            "were: a, b, c, d, e, f, g, h, i, j and 2 more.");
  // Removing l and k leaves exactly ten, the edge of the limit: all are named, and no "and 0 more"
  // follows.
  counts.unbindable.pop_back();
  counts.unbindable.pop_back();
  EXPECT_EQ(FillReport::info(counts),
            "Filled 0 of 12 rows from many.h.\n"
            "10 declared functions cannot be bound by a prototype and were left as they "
            "were: a, b, c, d, e, f, g, h, i, j.");
}

// The rows clang could not read and the rows the header does not declare:
// each line in its place among the others, in the singular and the plural,
// with the first ten names.
TEST(FillReport, InfoNamesTheRowsNotReadAndTheRowsNotDeclared) {
  std::vector<std::string> twelve;
  for (char c = 'a'; c <= 'l'; ++c) twelve.push_back(std::string(1, c) + "64");
  // Only the two lists vary between the cases. The other numbers in each text come from the values
  // set in the loop below, so a change there has to be made in all three texts.
  struct Case {
    std::vector<std::string> invalid;
    std::vector<std::string> undeclared;
    const char* text;
  } const cases[] = {
      {{"jpeg_CreateCompress"},
       {},
       "Filled 3 of 12 rows from jpeglib.h.\n"
       "1 declared function cannot be bound by a prototype and was left as it was: f.\n"
       "1 function could not be read because of clang's errors and was left as it was: "
       "jpeg_CreateCompress.\n"
       "2 rows that were already edited or filled in were kept as they are.\n"
       "clang reported 8 errors while reading it; an include folder may be missing."},
      {{"jpeg_CreateCompress", "jpeg_CreateDecompress"},
       {"gzopen64"},
       "Filled 3 of 12 rows from jpeglib.h.\n"
       "1 declared function cannot be bound by a prototype and was left as it was: f.\n"
       "2 functions could not be read because of clang's errors and were left as they were: "
       "jpeg_CreateCompress, jpeg_CreateDecompress.\n"
       "2 rows that were already edited or filled in were kept as they are.\n"
       "1 row is not declared in jpeglib.h and was left as it was: gzopen64.\n"
       "clang reported 8 errors while reading it; an include folder may be missing."},
      {twelve,
       twelve,
       "Filled 3 of 12 rows from jpeglib.h.\n"
       "1 declared function cannot be bound by a prototype and was left as it was: f.\n"
       "12 functions could not be read because of clang's errors and were left as they were: "
       "a64, b64, c64, d64, e64, f64, g64, h64, i64, j64 and 2 more.\n"
       "2 rows that were already edited or filled in were kept as they are.\n"
       "12 rows are not declared in jpeglib.h and were left as they were: "
       "a64, b64, c64, d64, e64, f64, g64, h64, i64, j64 and 2 more.\n"
       "clang reported 8 errors while reading it; an include folder may be missing."},
  };
  // A new Counts for each case keeps the names of one from reaching the next. Comparing whole
  // texts also fixes the order of the lines: unbindable, invalid, kept, undeclared, then clang's
  // errors.
  for (const auto& c : cases) {
    Counts counts;
    counts.header = "jpeglib.h";
    counts.filled = 3;
    counts.rows = 12;
    counts.unbindable = {"f"};
    counts.kept = 2;
    counts.errors = 8;
    counts.invalid = c.invalid;
    counts.undeclared = c.undeclared;
    EXPECT_EQ(FillReport::info(counts), c.text);
  }
  // Rows that are not declared get their line without any errors from clang, and that line then
  // ends the text, with no newline after it.
  Counts counts;
  counts.header = "zlib.h";
  counts.filled = 80;
  counts.rows = 87;
  counts.undeclared = {"gzopen64", "gzseek64"};
  EXPECT_EQ(FillReport::info(counts),
            "Filled 80 of 87 rows from zlib.h.\n"
            "2 rows are not declared in zlib.h and were left as they were: gzopen64, gzseek64.");
}

// The second argument of noneDeclared is the number of errors clang reported. With 0 the text is
// one sentence; with 2 the same line about include folders follows as in info.
TEST(FillReport, ErrorTexts) {
  EXPECT_EQ(FillReport::noneDeclared("stdio.h", 0),
            "stdio.h declares none of the functions in the list.");
  EXPECT_EQ(FillReport::noneDeclared("x.h", 2),
            "x.h declares none of the functions in the list.\n"
            "clang reported 2 errors while reading it; an include folder may be missing.");
  using FillReport::Unreadable;
  // Each reason has its own sentence, which begins with the name of the file as it was given.
  EXPECT_EQ(FillReport::unreadable("a.h", Unreadable::Missing), "a.h cannot be opened.");
  EXPECT_EQ(FillReport::unreadable("a.h", Unreadable::Empty), "a.h is empty.");
  EXPECT_EQ(FillReport::unreadable("a.so", Unreadable::NotText), "a.so is not a text file.");
  EXPECT_EQ(FillReport::unreadable("a.h", Unreadable::Unparsed),
            "a.h cannot be read as a C header.");
  // Here only the mention of libclang is required, so the rest of this text can be reworded
  // without changing the test.
  EXPECT_NE(FillReport::unreadable("a.h", Unreadable::NoLibclang).find("libclang"),
            std::string::npos);
}

}  // namespace
