// The pure stages of the import on listings: collecting lines, scanning
// records and fields, deciding on records, and decoding in the locale.
#include "import/symbol_listing.hpp"

#include "fuzz/listing_check.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using Names = std::vector<std::string>;

// The two lines the collecting stage drops, then `records`.
std::string listing(const std::string& records) {
  return "\nSymbol table '.dynsym' contains 9 entries:\n"
         "   Num:    Value          Size Type    Bind   Vis      Ndx Name\n" +
         records;
}

// One record as readelf writes it, with the given Type, Ndx and Name.
std::string record(const std::string& type, const std::string& ndx, const std::string& name) {
  return "     1: 0000000000001100    10 " + type + "    GLOBAL DEFAULT   " + ndx + " " + name +
         "\n";
}
std::string function(const std::string& name) { return record("FUNC", "11", name); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The decoding and the lower-casing follow the locale; these tests read
// UTF-8 unless they say otherwise.
class SymbolListingTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8")); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(SymbolListingTest, SavedListingsGiveTheirNames) {
  // Each NAME.listing is readelf's output, NAME.names the functions it lists.
  for (const char* name : {"small-library", "aarch64-variant-pcs", "ppc64le-localentry"}) {
    SCOPED_TRACE(name);
    std::string base = std::string(TOLVANE_LISTINGS_DIR) + "/" + name;
    Names expected;
    std::istringstream lines(readFile(base + ".names"));
    for (std::string line; std::getline(lines, line);) expected.push_back(line);
    EXPECT_EQ(SymbolListing::functionNames(readFile(base + ".listing")), expected);
  }
}

TEST_F(SymbolListingTest, LinesAndRecords) {
  struct Case {
    const char* what;
    std::string output;
    Names names;
  };
  const Case cases[] = {
      {"empty output", "", {}},
      {"only the two dropped lines", listing(""), {}},
      {"the first two non-empty lines are dropped whatever they hold",
       function("one") + function("two") + function("three"), {"three"}},
      {"lines of blanks are skipped and not counted",
       "   \n\n  title\n      \n  header\n  \n" + function("kept") + "    \n", {"kept"}},
      {"a line of tabs is not empty: it counts as the title here",
       "\t\t\nheader\n" + function("kept"), {"kept"}},
      {"a line of tabs after the header is a record without fields",
       listing("\t\t\n" + function("after_tabs")), {"after_tabs"}},
      {"a CR ends a record inside a line; the rest counts its fields from 0, untrimmed",
       listing("     1: 0 10 FUNC GLOBAL DEFAULT 11 before_cr\r"
               " 0 10 FUNC GLOBAL DEFAULT 11 after_cr extra\n"
               "     2: 0 10 FUNC GLOBAL DEFAULT 11 at_end\r\n"),
       {"before_cr", "after_cr", "at_end"}},
      {"a CR before a line's leading blanks keeps them, so the fields shift",
       listing("\r     1: 0 10 FUNC GLOBAL DEFAULT 11 x\n"), {}},
      {"a record beginning with a tab numbers its first field 1",
       listing("\t1: 0000 FUNC GLOBAL DEFAULT 11 seventh eighth\n"
               "\t2: 0000 10 FUNC GLOBAL DEFAULT 11 not_the_name\n"),
       {"seventh"}},
      {"tabs and runs of blanks are one separator each",
       listing("3:\t0000 \t 10\t\tFUNC GLOBAL  \t DEFAULT 11\tmixed_separators\n"),
       {"mixed_separators"}},
      {"fields after the name are ignored",
       listing("     1: 0 10 FUNC GLOBAL DEFAULT 11 name (2) and more fields\n"), {"name"}},
      {"a last line without a line feed still counts",
       listing(function("first") + "     2: 0 10 FUNC GLOBAL DEFAULT 11 last"),
       {"first", "last"}},
      {"the title and header of a later table are rejected like records",
       listing(function("a") + "\nSymbol table '.symtab' contains 40 entries:\n"
               "   Num:    Value          Size Type    Bind   Vis      Ndx Name\n" +
               function("b")),
       {"a", "b"}},
      {"duplicates are kept, in output order",
       listing(function("twice") + function("other") + function("twice")),
       {"twice", "other", "twice"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SymbolListing::functionNames(c.output), c.names);
  }
}

TEST_F(SymbolListingTest, FieldsAndLinesOfAnyLengthAtAnyOffset) {
  // Records whose fields, blanks and line ends fall at every offset of the
  // bytes read and of their lines, names as long as a few of the pieces in
  // which lines are looked at, one or three blanks between the fields;
  // whole and a byte at a time, the names are the same.
  std::string records;
  Names expected;
  for (int lead = 0; lead < 140; ++lead)
    for (std::size_t length : {1, 63, 64, 65, 130}) {
      std::string gap(lead % 2 ? 1 : 3, ' ');
      std::string name = "n" + std::to_string(lead) + std::string(length, 'x');
      records += std::string(lead % 7, ' ') + "1:" + gap + std::string(lead + 1, '0') + gap +
                 "10" + gap + "FUNC" + gap +
                 "GLOBAL" + gap + "DEFAULT" + gap + "11" + gap + name + gap + "(2)\n";
      expected.push_back(name);
      records += std::string(lead, ' ') + "2: 0 10 OBJECT GLOBAL DEFAULT 11 " + name + "\n";
    }
  std::string output = listing(records);
  EXPECT_EQ(SymbolListing::functionNames(output), expected);
  Names names;
  SymbolListing::Parser parser([&](std::string_view name) { names.emplace_back(name); });
  for (char byte : output) parser.feed(std::string_view(&byte, 1));
  parser.finish();
  EXPECT_EQ(names, expected);
}

TEST_F(SymbolListingTest, VersionsAndVisGroups) {
  struct Case {
    const char* what;
    std::string line;
    Names names;
  };
  const Case cases[] = {
      {"default version: listed under its base name", function("open@@LIB_1.2"), {"open"}},
      {"non-default version", function("open@LIB_1.0"), {}},
      {"reference with a version index", record("FUNC", "UND", "open@LIB_1.0 (2)"), {}},
      {"non-default version, defined, with an index", function("open@LIB_1.0 (2)"), {}},
      {"group right after Vis",
       "     3: 0000000000000740    48 FUNC    GLOBAL DEFAULT [VARIANT_PCS]    12 sve_add\n",
       {"sve_add"}},
      {"group with blanks inside",
       "     2: 00000000000006c0    88 FUNC    GLOBAL DEFAULT [<localentry>: 8]    11 ppc_open\n",
       {"ppc_open"}},
      {"group and a default version",
       "     5: 0000000000000780    16 FUNC    GLOBAL DEFAULT [<other>: 88]    11 bits@@V_2\n",
       {"bits"}},
      {"blanks inside a group separate nothing",
       "     5: 0000000000000780    16 FUNC    GLOBAL DEFAULT [a  b\tc]    11 spaced_group\n",
       {"spaced_group"}},
      {"group before UND",
       "     1: 0000000000000000     0 FUNC    GLOBAL DEFAULT [VARIANT_PCS]   UND ext\n", {}},
      {"a bracket that is not right after Vis is part of its field",
       function("[bracketed]"), {"[bracketed]"}},
      {"an unclosed group takes the rest of the record",
       "     1: 0 10 FUNC GLOBAL DEFAULT [VARIANT_PCS 11 lost\n" + function("next"),
       {"next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SymbolListing::functionNames(listing(c.line)), c.names);
  }
}

TEST_F(SymbolListingTest, RecordDecision) {
  struct Case {
    const char* type;
    const char* ndx;
    const char* name;
    std::optional<std::string_view> listed;
  };
  const Case cases[] = {
      // Name, "@", Ndx and Type, in this order.
      {"FUNC", "11", "", std::nullopt},
      {"FUNC", "11", "a@@V", "a"},
      {"FUNC", "11", "@@V", std::nullopt},
      {"FUNC", "11", "a@@", std::nullopt},
      {"FUNC", "11", "a@b@@V", std::nullopt},
      {"FUNC", "11", "a@@V@W", std::nullopt},
      {"FUNC", "11", "a@@V@@W", std::nullopt},
      {"FUNC", "11", "@", std::nullopt},
      {"FUNC", "11", "a@", std::nullopt},
      {"FUNC", "UND", "a", std::nullopt},
      {"FUNC", "und", "a", std::nullopt},
      {"FUNC", "Und", "a@@V", std::nullopt},
      {"FUNC", "UNDX", "a", "a"},
      {"FUNC", "ABS", "a", "a"},
      {"FUNC", "COM", "a", "a"},
      {"func", "11", "a", "a"},
      {"Func", "11", "a", "a"},
      {"IFUNC", "11", "a", std::nullopt},
      {"OBJECT", "11", "a", std::nullopt},
      {"NOTYPE", "11", "a", std::nullopt},
      {"FUNCX", "11", "a", std::nullopt},
      {"FUN", "11", "a", std::nullopt},
      // The name filters ignore case; a listed name keeps its own.
      {"FUNC", "11", "SYS_Alloc", std::nullopt},
      {"FUNC", "11", "sys_", std::nullopt},
      {"FUNC", "11", "_Sys_exit", std::nullopt},
      {"FUNC", "11", "Pb_Free", std::nullopt},
      {"FUNC", "11", "pb_", std::nullopt},
      {"FUNC", "11", "MAIN", std::nullopt},
      {"FUNC", "11", "_INIT", std::nullopt},
      {"FUNC", "11", "Itoa", std::nullopt},
      {"FUNC", "11", "_fini", std::nullopt},
      {"FUNC", "11", "_FINI@@V", std::nullopt},
      {"FUNC", "11", "sys", "sys"},
      {"FUNC", "11", "sysinfo", "sysinfo"},
      {"FUNC", "11", "_sysx", "_sysx"},
      {"FUNC", "11", "_sys", "_sys"},
      {"FUNC", "11", "pbx", "pbx"},
      {"FUNC", "11", "pb", "pb"},
      {"FUNC", "11", "_init_table", "_init_table"},
      {"FUNC", "11", "mainloop", "mainloop"},
      {"FUNC", "11", "Foo_Close", "Foo_Close"},
      // Lower-casing maps each character with the locale's towlower, not
      // ASCII only: U+0130 (I with dot above) lowers to "i".
      {"FUNC", "11", "MA\xc4\xb0N", std::nullopt},
      {"FUNC", "11", "caf\xc3\xa9_open", "caf\xc3\xa9_open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " / " + c.ndx + " / " + c.name);
    EXPECT_EQ(SymbolListing::decideRecord(c.type, c.ndx, c.name), c.listed);
  }
}

// The size each table announces, from its title line once that line is
// whole, whether the line is one of the two dropped ones or not.
TEST_F(SymbolListingTest, EveryTablesTitleAnnouncesItsSize) {
  using Sizes = std::vector<std::size_t>;
  struct Case {
    const char* output;
    Sizes heard;
  };
  const Case cases[] = {
      {"\nSymbol table '.dynsym' contains 125 entries:\n   Num:", {125}},
      {"\nSymbol table '.dynsym' contains 1 entry:\n", {1}},
      {"Symbol table '.symtab' contains 0 entries:\n", {0}},
      {"\nSymbol table '.dynsym' contains 1000001 entries:\n   Num: Value\n"
       "     0: 0 0 NOTYPE LOCAL DEFAULT UND\n\n"
       "Symbol table '.symtab' contains 7 entries:\n",
       {1000001, 7}},
      // Lines before the first title, as when a file has no dynamic table.
      {"\nDynamic symbol information is not available for displaying symbols.\n\n"
       "Symbol table '.symtab' contains 42 entries:\n",
       {42}},
      // The table's name is the file's and may hold the words, quotes and
      // blanks; blanks around the line are not part of it.
      {"Symbol table 'odd' contains 9 entries:' contains 3 entries:\n", {3}},
      {"Symbol table 'two  blanks' contains 5 entries:   \n", {5}},
      {"  Symbol table '.dynsym' contains 12 entries:\n", {12}},
      // Not yet, or never, a size.
      {"", {}},
      {"\nSymbol table '.dynsym' contains 125 entries:", {}},
      {"\nSymbol table '.dynsym' contains 12", {}},
      {"readelf: Error: Not an ELF file\n", {}},
      {"Symbol table '.dynsym' contains many entries:\n", {}},
      {"Symbol table '.dynsym' contains -5 entries:\n", {}},
      {"Symbol table '.dynsym' contains 12x entries:\n", {}},
      {"Symbol table '.dynsym' contains 12 entries\n", {}},
      {"Symbol table '.dynsym' contains 99999999999999999999999 entries:\n", {}},
      {"Symbol\ttable '.dynsym' contains 12 entries:\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.output)));
    Sizes heard;
    SymbolListing::Parser parser([](std::string_view) {},
                                 [&](std::size_t entries) { heard.push_back(entries); });
    parser.feed(c.output);
    EXPECT_EQ(heard, c.heard);
  }
}

TEST(SymbolListing, LastEntryNumberIsReadFromTheLastWholeLine) {
  struct Case {
    const char* bytes;
    std::optional<std::size_t> number;
  };
  const Case cases[] = {
      {"x\n     0: 0 0 NOTYPE\n    41: 0000000000001100    10 FUNC\n", 41},
      {"\n1234567:\n  7: cut sh", 1234567},
      {"\n     9: 0 0\n  10", 9},
      // The line, or its start, is not in the bytes, or is no entry.
      {"    41: 0 0 FUNC\n", std::nullopt},
      {"no line feed at all", std::nullopt},
      {"\n   Num:    Value\n", std::nullopt},
      {"\n\n", std::nullopt},
      {"\n    41 0 0 FUNC\n", std::nullopt},
      {"\n    41:\n", 41},
      {"\n    -1: 0\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(SymbolListing::lastEntryNumber(c.bytes), c.number);
  }
}

TEST_F(SymbolListingTest, BytesDecodeInTheLocale) {
  struct Case {
    const char* what;
    std::string name;  // bytes as readelf passes them through
    std::string listed;
  };
  const Case cases[] = {
      {"two- and three-byte characters", "caf\xc3\xa9_\xe2\x82\xac", "caf\xc3\xa9_\xe2\x82\xac"},
      {"a stray byte", "bad\xff" "byte", "bad\xef\xbf\xbd" "byte"},
      {"a sequence cut short by a letter is one U+FFFD", "cut\xe2\x82short",
       "cut\xef\xbf\xbdshort"},
      {"a continuation byte alone", "x\x80y", "x\xef\xbf\xbdy"},
      {"two bad sequences in a row", "\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SymbolListing::functionNames(listing(function(c.name) + function("next"))),
              (Names{c.listed, "next"}));
  }
  // A sequence cut short by the end of the output still ends its line.
  EXPECT_EQ(SymbolListing::functionNames(listing("     1: 0 10 FUNC G D 11 end\xe2\x82")),
            Names{"end\xef\xbf\xbd"});
}

TEST_F(SymbolListingTest, SingleByteLocaleReadsEveryHighByteOnItsOwn) {
  // In the C locale no byte above 127 decodes: each becomes one U+FFFD, and
  // the ASCII around them is read as usual.
  ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
  EXPECT_EQ(SymbolListing::functionNames(listing(function("caf\xc3\xa9") + function("next"))),
            (Names{"caf\xef\xbf\xbd\xef\xbf\xbd", "next"}));
}

TEST_F(SymbolListingTest, PiecesGiveTheSameNamesAsTheWhole) {
  // Output arrives in pieces of any size, split anywhere, inside a
  // multibyte character too.
  std::string output = listing(function("caf\xc3\xa9_\xe2\x82\xac") + "\n   \n" +
                               function("x\xff") + "  2: 0 1 FUNC G D [VARIANT_PCS] 11 vis\r\n" +
                               function("last@@V"));
  Names whole = SymbolListing::functionNames(output);
  ASSERT_EQ(whole, (Names{"caf\xc3\xa9_\xe2\x82\xac", "x\xef\xbf\xbd", "vis", "last"}));
  for (std::size_t split = 0; split <= output.size(); ++split) {
    Names names;
    SymbolListing::Parser parser([&](std::string_view name) { names.emplace_back(name); });
    parser.feed(std::string_view(output).substr(0, split));
    parser.feed(std::string_view(output).substr(split));
    parser.finish();
    ASSERT_EQ(names, whole) << "split at " << split;
  }
  Names names;
  SymbolListing::Parser parser([&](std::string_view name) { names.emplace_back(name); });
  for (char byte : output) parser.feed(std::string_view(&byte, 1));
  parser.finish();
  EXPECT_EQ(names, whole);
}

TEST_F(SymbolListingTest, StreamingMatchesTheTwoStagesOnRandomListings) {
  // Pieces of readelf lines and the characters that steer the stages, put
  // together at random and fed in random pieces.
  const std::vector<std::string> atoms = {
      " ", " ", " ", "\t", "\n", "\n", "\r", "FUNC", "func", "OBJECT", "UND", "11", "1:",
      "[", "]", "[VARIANT_PCS]", "[<other>: 8]", "@", "@@V", "name", "sys_", "caf\xc3\xa9",
      "\xe2\x82\xac", "DEFAULT", "     1: 0000000000001100    10 FUNC    GLOBAL DEFAULT   11 f\n",
      "     2: 0000000000001100    10 FUNC    GLOBAL DEFAULT", "     3: 0 1 FUNC G D "};
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    std::string output;
    int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i)
      output += atoms[std::uniform_int_distribution<std::size_t>(0, atoms.size() - 1)(random)];

    // The fuzz target's check: the streaming parser, fed whole and in
    // pieces, against the two stages run one after the other.
    ASSERT_EQ(FuzzCheck::checkListing(output), "") << testing::PrintToString(output);
  }
}

}  // namespace
