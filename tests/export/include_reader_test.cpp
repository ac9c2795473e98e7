// Reading back the includes Tolvane writes: every form the builder writes
// opens to the rows it was written from and builds to the same bytes; the
// forms written before open too; what is not an include, or is one cut
// short or tampered with, ends in a problem that says where.
#include "dialogs/return_types.hpp"
#include "export/header_builder.hpp"
#include "export/include_reader.hpp"
#include "export/include_restore.hpp"
#include "import/symbol_listing.hpp"
#include "support/files.hpp"
#include "support/include_round_trip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Binding = IncludeReader::Binding;
using DeclaredBinding = IncludeBlock::Bound::Binding;

// Each function name in the named listing file becomes an unticked row of type Long with no
// parameters, in the order functionNames gives them. A name listed twice gives two rows, which
// callers use to test how rows of one name are told apart.
std::vector<FunctionRow> rowsOfListing(const std::string& name) {
  std::ifstream in(std::string(TOLVANE_LISTINGS_DIR) + "/" + name + ".listing");
  std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<FunctionRow> rows;
  for (const std::string& each : SymbolListing::functionNames(listing))
    rows.push_back({false, each, "", "Long"});
  return rows;
}

// Builds a stand-alone set of declarations without parsing a real header. Every function gets the
// same form of text, so crc32 becomes "int crc32(void)", whatever its true signature is. The
// entries are keyed by name, so a name passed twice still gives one entry.
CDeclarations::Declarations declarations(const std::string& header,
                                         const std::vector<std::string>& functions) {
  CDeclarations::Declarations made;
  made.header = header;
  for (const std::string& name : functions) made.functions[name].declaration = "int " + name + "(void)";
  return made;
}

// Ties one row, by its index in the rows later passed to build, to a function of a header. The
// result holds pointers into `header`, so that object must outlive each use of the result and must
// not be a temporary. A name that the header does not hold makes `at` throw, which ends the test
// at the setup and not in a misleading comparison.
HeaderBuilder::Declared declared(std::size_t row, const CDeclarations::Declarations& header,
                                 const std::string& name,
                                 DeclaredBinding binding = DeclaredBinding::Prototype) {
  return {row, {&header, &header.functions.at(name), name, binding}};
}

// Every form the builder writes, each file read back as Tolvane opens it.
TEST(IncludeReaderTest, EveryWrittenFormOpensToItsRowsAndBuildsToTheSameBytes) {
  // These three sets stay alive for the whole test because the extras of the cases below point
  // into them, up to the last build near the end.
  const auto zlib = declarations("/usr/include/zlib.h", {"crc32", "zlibVersion", "gzprintf"});
  const auto gtk = declarations("/usr/include/gtk-2.0/gtk/gtk.h", {"gtk_init", "gtk_main"});
  const auto glib = declarations("/usr/include/glib-2.0/glib.h", {"g_free"});

  // One ticked row for each return type the dialog offers, with the type also in the function's
  // name. The rows follow kReturnTypes, so a type added there is tested here without a change to
  // this loop.
  std::vector<FunctionRow> nine;
  for (const char* type : ReturnTypeDialog::kReturnTypes)
    nine.push_back({true, std::string("f_") + type, "a.l", type});
  // The listing must give at least four functions, as rows 1 and 3 are ticked by index. Only row 3
  // gets parameters, so the two bindings differ in their parameter lists and a mix-up between them
  // would show.
  std::vector<FunctionRow> hard = rowsOfListing("small-library");  // foo_open twice
  hard[1].ticked = hard[3].ticked = true;
  hard[3].parameters = "second.l";
  std::vector<FunctionRow> gtkRows = {{true, "gtk_init", "*argc,*argv", "Long"},
                                      {false, "gtk_widget_show", "", "Long"},
                                      {true, "gtk_main", "", "Long"},
                                      {true, "g_free", "*mem", "Long"},
                                      {false, "gtk_main_quit", "", "Long"}};

  // The extras default to none. Two cases get theirs after the table, by their position in it, so
  // a case put in before them shifts the indices 5 and 6 used below.
  struct Case {
    const char* what;
    std::string path;
    std::vector<FunctionRow> rows;
    HeaderBuilder::Extras extras = {};
  } cases[] = {
      {"the worked example", "/usr/lib/libdemo.so.1",
       {{true, "demo_open", "name.s,flags.l", "Long"}, {false, "demo_close", "", "Long"},
        {true, "demo_version", "", "String"}}},
      {"no ticked row", "/usr/lib/libdemo.so.1", {{false, "demo_close", "", "Long"}}},
      {"all nine return types", "/l/libx.so", nine},
      {"keyword and mapped names", "/usr/lib/libstdc++.so.6",
       {{true, "read", "fd.l,*buf,n.i", "Integer"}, {true, "SeLeCt", "", "Long"},
        {true, "foo.cold", "", "Long"}, {true, "_ZN3fooC2Ev", "*this", "Long"},
        {true, "caf\xC3\xA9_open", "nom.s", "Long"}, {true, "price_in_\xE2\x82\xAC", "", "Long"}}},
      {"the hard-case listing, a name listed twice", "/opt/lib/libfoo.so.1", hard},
      {"libz with zlib.h and its own name", "/usr/lib/x86_64-linux-gnu/libz.so.1.2.13",
       {{true, "crc32", "crc.i,*buf,len.l", "Integer"}, {true, "adler32", "", "Long"},
        {false, "zlibVersion", "", "Integer"}, {true, "gzprintf", "", "Long"}}},
      {"libgtk-x11-2.0 with gtk.h and glib.h", "/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0",
       gtkRows},
      {"a parameter list beyond ASCII and a path with blanks", "/opt/my libs/caf\xC3\xA9/libq.so",
       {{true, "q", "t\xC3\xA9te.s, n.l", "Word"}}},
  };
  // Case 5 is libz. Rows 0, 2 and 3 have a declaration and row 1, adler32, has none, so both kinds
  // of prototype stand in one file. Row 2, zlibVersion, is declared but not ticked, and gzprintf
  // is bound as variadic.
  cases[5].extras.soname = "libz.so.1";
  cases[5].extras.declared = {declared(0, zlib, "crc32"), declared(2, zlib, "zlibVersion"),
                              declared(3, zlib, "gzprintf", DeclaredBinding::Variadic)};
  // Case 6 is the gtk library. Its declarations come from two headers, gtk.h for rows 0 and 2 and
  // glib.h for row 3, so the file has to name both.
  cases[6].extras.soname = "libgtk-x11-2.0.so.0";
  cases[6].extras.declared = {declared(0, gtk, "gtk_init"), declared(2, gtk, "gtk_main"),
                              declared(3, glib, "g_free")};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // build gives the text of the include and encode the bytes as they go to disk. The reader
    // works on those bytes, so the test goes through both steps.
    const std::string bytes = HeaderBuilder::encode(HeaderBuilder::build(c.path, c.rows, c.extras));
    testfiles::expectRoundTrip(bytes, c.rows, c.extras);
  }

  // What the reading gives beyond the rows: the path, the library's own
  // name, the headers and which prototypes had their declaration above.
  const std::string libz = HeaderBuilder::encode(
      HeaderBuilder::build(cases[5].path, cases[5].rows, cases[5].extras));
  // A reading holds either an include or a problem. Asserting the include first keeps the lines
  // below from reaching into an empty one, and prints the reason if the file was refused.
  IncludeReader::Reading reading = IncludeReader::parse(libz);
  ASSERT_TRUE(reading.include) << reading.problem;
  EXPECT_EQ(reading.include->libraryPath, cases[5].path);
  EXPECT_EQ(reading.include->soname, "libz.so.1");
  EXPECT_EQ(reading.include->headers, std::vector<std::string>{"/usr/include/zlib.h"});
  // Three bindings come from four rows: zlibVersion was not ticked and so is absent, though it has
  // a declaration. The last field tells whether the declaration stood above the prototype: true
  // for crc32 and gzprintf, false for adler32.
  EXPECT_EQ(reading.include->bindings,
            (std::vector<Binding>{{"crc32", "crc.i,*buf,len.l", "Integer", true},
                                  {"adler32", "", "Long", false},
                                  {"gzprintf", "", "Long", true}}));
  const std::string gtkFile =
      HeaderBuilder::encode(HeaderBuilder::build(cases[6].path, gtkRows, cases[6].extras));
  reading = IncludeReader::parse(gtkFile);
  ASSERT_TRUE(reading.include) << reading.problem;
  // The headers are expected in the order of the rows that first use them: gtk.h through row 0,
  // then glib.h through row 3.
  EXPECT_EQ(reading.include->headers,
            (std::vector<std::string>{"/usr/include/gtk-2.0/gtk/gtk.h",
                                      "/usr/include/glib-2.0/glib.h"}));
}

// The header block is read for its heading lines alone: whatever else it
// holds (constants, structures, callbacks, empty lines) is passed over.
TEST(IncludeReaderTest, TheHeaderBlockCountsOnlyItsHeadings) {
  // The ordinary part of the file, with no header block of its own. The block is put in front by
  // hand below, so that it can hold lines these rows alone would not produce.
  const std::string rest = HeaderBuilder::build("/l/libz.so", {{true, "deflate", "*strm,flush.l", "Long"}});
  const std::string file =
      "; From the C header /usr/include/zlib.h\r\n"
      "CompilerIf Not Defined(Z_OK, #PB_Constant) : #Z_OK = 0 : CompilerEndIf\r\n"
      "\r\n"
      "PrototypeC.i alloc_func(opaque.i, items.l, size.l)\r\n"
      "Structure z_stream Align #PB_Structure_AlignC\r\n  *next_in\r\nEndStructure\r\n"
      "; From the C header /usr/include/zconf.h\r\n"
      "; From the C header /usr/include/zlib.h\r\n"
      "\r\n"
      "; int deflate(z_streamp strm, int flush)\r\n" + rest;
  IncludeReader::Reading reading = IncludeReader::parse(file);
  ASSERT_TRUE(reading.include) << reading.problem;
  // Three heading lines give two headers: the second zlib.h heading adds nothing, and the order is
  // that of first appearance.
  EXPECT_EQ(reading.include->headers,
            (std::vector<std::string>{"/usr/include/zlib.h", "/usr/include/zconf.h"}));
  // The flag is true because the comment with the declaration of deflate stands directly above its
  // prototype. It comes after the block's closing empty line, so it belongs to the prototype and
  // not to the block.
  EXPECT_EQ(reading.include->bindings,
            (std::vector<Binding>{{"deflate", "*strm,flush.l", "Long", true}}));
}

// Files written before: Define.l or Define.i handles, Prototype. and
// PrototypeC. lines, bindings without Global, no comment, no block; and
// the same with bare LF line ends.
TEST(IncludeReaderTest, EarlierFormsOpen) {
  // The base text for three of the variants below. Each changes one trait of it, so a refusal
  // points to that trait.
  std::string worked =
      "Prototype.L proto_demo_open(name.s,flags.l)\r\n"
      "Prototype.S proto_demo_version()\r\n"
      "\r\n"
      "Define.l hLib_libdemo\r\n"
      "hLib_libdemo = OpenLibrary (#PB_Any,\"/usr/lib/libdemo.so.1\")\r\n"
      "If Not hLib_libdemo\r\n"
      "   Debug \"Error. Lib wasn't found in line \"+Str (#PB_Compiler_Line-2)\r\n"
      "   End\r\n"
      "Endif\r\n"
      "\r\n"
      "demo_open.proto_demo_open = GetFunction (hLib_libdemo,\"demo_open\")\r\n"
      "demo_version.proto_demo_version = GetFunction (hLib_libdemo,\"demo_version\")\r\n";
  // The flags are false since no comment stands above either prototype. The types come from the
  // letters after the dot, L for Long and S for String.
  const std::vector<Binding> bindings = {{"demo_open", "name.s,flags.l", "Long", false},
                                         {"demo_version", "", "String", false}};
  std::string defineI = worked;
  defineI.replace(defineI.find("Define.l"), 8, "Define.i");
  std::string prototypeC = worked;
  // The search includes the dot, and that is what ends the loop: "PrototypeC." no longer contains
  // "Prototype.", so each pass leaves one match fewer. Without the dot the replaced text would
  // match again forever.
  for (std::size_t at; (at = prototypeC.find("Prototype.")) != std::string::npos;)
    prototypeC.replace(at, 10, "PrototypeC.");
  // Here the names stand in the file unmapped, with their dots and dashes. In
  // "foo.cold.proto_foo.cold" the first dot is part of the name, so the reader cannot split the
  // variable from its type there. The Debug text also differs from the usual one and must not
  // matter.
  std::string unmapped =
      "Prototype.L proto_foo.cold()\r\n\r\nDefine.l hLib_libgtk-x11-2\r\n"
      "hLib_libgtk-x11-2 = OpenLibrary (#PB_Any,\"/usr/lib/libgtk-x11-2.0.so.0\")\r\n"
      "If Not hLib_libgtk-x11-2\r\n   Debug \"x\"\r\n   End\r\nEndif\r\n\r\n"
      "foo.cold.proto_foo.cold = GetFunction (hLib_libgtk-x11-2,\"foo.cold\")\r\n";
  std::string bareLf = worked;
  // Erases one byte, the carriage return, at each match. The line feed stays, so the line count is
  // unchanged and the loop ends when no pair is left.
  for (std::size_t at; (at = bareLf.find("\r\n")) != std::string::npos;) bareLf.erase(at, 1);

  for (const std::string* file : {&worked, &defineI, &prototypeC, &bareLf}) {
    IncludeReader::Reading reading = IncludeReader::parse(*file);
    ASSERT_TRUE(reading.include) << reading.problem << "\n" << *file;
    EXPECT_EQ(reading.include->libraryPath, "/usr/lib/libdemo.so.1");
    // A file without the library's own name must give no value at all, which is not the same as an
    // empty name.
    EXPECT_EQ(reading.include->soname, std::nullopt);
    EXPECT_TRUE(reading.include->headers.empty());
    EXPECT_EQ(reading.include->bindings, bindings);
  }
  IncludeReader::Reading reading = IncludeReader::parse(unmapped);
  ASSERT_TRUE(reading.include) << reading.problem;
  EXPECT_EQ(reading.include->bindings, (std::vector<Binding>{{"foo.cold", "", "Long", false}}));
}

// The letter gives the word; a letter no type starts with is kept, and an
// earlier hand-set type comes back as written.
TEST(IncludeReaderTest, TheReturnTypeComesFromThePrototypesLetter) {
  struct Case {
    std::string letter, word;
  } const cases[] = {{"L", "Long"},    {"F", "Float"}, {"S", "String"},  {"C", "Char"},
                     {"W", "Word"},    {"B", "Byte"},  {"Q", "Quad"},    {"I", "Integer"},
                     {"D", "Double"},  {"l", "l"},     {"", ""},         {"\xC9", "\xC3\x89"}};
  // The letter is a raw byte of the file while the word is UTF-8. The byte C9 starts no type, so
  // it is kept, but comes back as the two bytes C3 89. A small l is kept as it is and does not
  // become Long, and an empty letter gives an empty word.
  for (const Case& c : cases) EXPECT_EQ(IncludeReader::returnTypeOf(c.letter), c.word) << c.letter;
}

// A small valid file that the refusal cases alter. Both rows are ticked and there are no extras,
// so it has two prototypes, two bindings and no header block.
std::string demoFile() {
  return HeaderBuilder::encode(HeaderBuilder::build(
      "/usr/lib/libdemo.so.1",
      {{true, "demo_open", "name.s,flags.l", "Long"}, {true, "demo_version", "", "String"}}));
}

// `file` with its `from` replaced by `to`.
std::string changed(std::string file, const std::string& from, const std::string& to) {
  // Replaces the first match only, so `from` has to be specific enough: "demo_open" with its
  // quotes is found in the GetFunction call and not in the prototype. A missing match marks the
  // test as failed but returns the file unchanged, so a case cannot pass unnoticed without its
  // alteration.
  std::size_t at = file.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "no " << from;
  else file.replace(at, from.size(), to);
  return file;
}

// Whatever the bytes, the reading ends, and what is no include says why.
TEST(IncludeReaderTest, WhatIsNoIncludeIsRefusedWithItsReason) {
  const std::string demo = demoFile();
  // 1,048,576 characters, used both as a line that must be refused and, further down, as a
  // parameter list that must be accepted.
  const std::string megabyte(1 << 20, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;
  } const cases[] = {
      {"an empty file", "", "the file is empty"},
      {"a binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), "NUL bytes"},
      {"a NUL in a name", changed(demo, "demo_open\")", std::string("demo\0open\")", 11)),
       "NUL bytes"},
      {"another program", "OpenWindow(0, 0, 0, 200, 100, \"Hi\")\r\nRepeat : Until WaitWindowEvent() = 13116\r\n",
       "opens no library"},
      {"a line of a megabyte among the prototypes", megabyte + "\r\n" + demo,
       "line 1 is not a line Tolvane writes"},
      {"a megabyte in the library's lines", changed(demo, "   End\r\n", "   End" + megabyte + "\r\n"),
       "line 8 is not a line Tolvane writes"},
      {"a name in quotes that is no symbol", changed(demo, "\"demo_open\"", "\"demo open\""),
       "line 11 names no function"},
      {"an empty name in quotes", changed(demo, "\"demo_open\"", "\"\""), "line 11 names no function"},
      {"a control character in quotes", changed(demo, "\"demo_open\"", "\"demo\x01open\""),
       "line 11 names no function"},
      {"a quote in a long name", changed(demo, "\"demo_open\"", "\"demo_open_\"quoted\""),
       "line 11 names no function"},
      {"a delete character in a long name",
       changed(demo, "\"demo_open\"", "\"demo_open_\x7F" "function\""), "line 11 names no function"},
      {"a tab in a long name", changed(demo, "\"demo_open\"", "\"demo_open_fu\tnction\""),
       "line 11 names no function"},
      {"a blank at a long name's end", changed(demo, "\"demo_open\"", "\"demo_open_function \""),
       "line 11 names no function"},
      {"a binding of another prototype",
       changed(demo, "Global demo_open.proto_demo_open", "Global demo_open.proto_demo_version"),
       "line 11 binds another prototype"},
      {"a binding more than prototypes",
       demo + "Global x.proto_x = GetFunction (hLib_libdemo,\"x\")\r\n", "line 13 binds a function"},
      {"a binding of another handle", changed(demo, "(hLib_libdemo,\"demo_open", "(hLib_other,\"demo_open"),
       "line 11 is not"},
      {"a comment above no prototype", changed(demo, "PrototypeC.S", "; int x(void)\r\nGlobal y.i\r\nPrototypeC.S"),
       "line 3 is not"},
      {"a block without its heading", "#Z_OK = 0\r\n\r\n" + demo, "line 1 is not"},
      {"text after the bindings", demo + "OpenWindow(0)\r\n", "line 13 is not"},
      {"the handle's line without the empty line above", changed(demo, "()\r\n\r\nGlobal hLib", "()\r\nGlobal hLib"),
       "line 3 is not where"},
  };
  // These are non-fatal checks, so one run shows every case that fails.
  for (const Case& c : cases) {
    IncludeReader::Reading reading = IncludeReader::parse(c.bytes);
    EXPECT_FALSE(reading.include) << c.what;
    // The expected text is only a part of the message, so the wording around it may change without
    // breaking the test.
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos)
        << c.what << ": " << reading.problem;
  }
  // A megabyte where the file may hold any text: a parameter list.
  const std::string wide = HeaderBuilder::encode(
      HeaderBuilder::build("/l/libw.so", {{true, "w", megabyte, "Long"}}));
  // The same megabyte that is refused as a line of its own is accepted here, so the limit is on
  // the form of a line and not on its length.
  IncludeReader::Reading reading = IncludeReader::parse(wide);
  ASSERT_TRUE(reading.include) << reading.problem;
  // Comparing the whole text shows that nothing was cut off, which a check of the size or of the
  // count alone would leave open.
  EXPECT_EQ(reading.include->bindings.at(0).parameters, megabyte);
  // Long names of characters past ASCII are symbols too.
  const std::vector<FunctionRow> latin = {
      {true, "fonction_\xC3\xA9l\xC3\xA9v\xC3\xA9\x65_longue", "", "Long"},
      {true, "\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF", "", "Long"}};
  // The rows hold UTF-8, and the names read back must equal them byte for byte, so the change of
  // encoding on writing has to be undone on reading.
  reading = IncludeReader::parse(HeaderBuilder::encode(HeaderBuilder::build("/l/libw.so", latin)));
  ASSERT_TRUE(reading.include) << reading.problem;
  EXPECT_EQ(reading.include->bindings.at(0).name, latin[0].name);
  EXPECT_EQ(reading.include->bindings.at(1).name, latin[1].name);
}

// Cut after any byte, the file either still holds every line (only its
// last line end is missing) or is refused: no cut gives fewer bindings.
TEST(IncludeReaderTest, ATruncatedFileIsRefusedWhereverItIsCut) {
  // The file gets a header, an own name and one declared function besides a plain one, so the cuts
  // fall into every kind of line these extras add.
  const auto zlib = declarations("/usr/include/zlib.h", {"crc32"});
  HeaderBuilder::Extras extras;
  extras.soname = "libz.so.1";
  extras.declared = {declared(0, zlib, "crc32")};
  const std::string file = HeaderBuilder::encode(HeaderBuilder::build(
      "/l/libz.so.1.2", {{true, "crc32", "crc.i", "Integer"}, {true, "adler32", "", "Long"}},
      extras));
  // Tries each length from the empty file up to one byte short of the whole, so each kind of half
  // line and each line boundary is met.
  for (std::size_t size = 0; size < file.size(); ++size) {
    IncludeReader::Reading reading = IncludeReader::parse(file.substr(0, size));
    // The last two lengths lose only the final line feed, or the carriage return with it, and the
    // last binding is still complete. One byte less cuts into that binding. A cut right after the
    // first binding's line leaves only whole lines, yet must be refused too, since the second
    // prototype then has no binding.
    if (size >= file.size() - 2) {
      ASSERT_TRUE(reading.include) << size << ": " << reading.problem;
      EXPECT_EQ(reading.include->bindings.size(), 2u);
    } else {
      EXPECT_FALSE(reading.include) << "cut after " << size << " of " << file.size() << " bytes";
      EXPECT_FALSE(reading.problem.empty());
    }
  }
}

// 100,000 bindings open, each onto its row.
TEST(IncludeReaderTest, AHundredThousandBindingsOpen) {
  std::vector<FunctionRow> rows;
  // Rows whose number divides by three stay unticked, so ticked rows are never a plain run from
  // the start: row 0 is skipped, 1 and 2 are bound, 3 is skipped. Of the 100,000 rows 66,666 are
  // ticked. Odd rows have a parameter, so a binding put on a neighbouring row shows as a
  // difference.
  for (int i = 0; i < 100000; ++i)
    rows.push_back({i % 3 != 0, "fn_" + std::to_string(i), i % 2 ? "x.l" : "", "Integer"});
  const std::string file = HeaderBuilder::encode(HeaderBuilder::build("/l/libbig.so", rows));
  // No extras are passed, so the rows alone have to account for every byte.
  testfiles::expectRoundTrip(file, rows);
}

// A file on disk: read whole, or refused when it cannot be read.
TEST(IncludeReaderTest, ReadingAFile) {
  testfiles::TempFolder folder("tolvane-include-reader");
  // Must come before the first write: joined to an empty folder path, "demo.pb" would be a
  // relative name and the file would land in the working directory.
  ASSERT_FALSE(folder.path().empty());
  testfiles::writeFile(folder.path() / "demo.pb", demoFile());
  IncludeReader::Reading reading = IncludeReader::readFile((folder.path() / "demo.pb").string());
  ASSERT_TRUE(reading.include) << reading.problem;
  EXPECT_EQ(reading.include->bindings.size(), 2u);
  // The library's path is heard once, from a file read in many pieces.
  std::vector<FunctionRow> many;
  // The library's path below contains a blank, so it also shows that the path is taken up to its
  // closing quote and not to the first space.
  for (int i = 0; i < 60000; ++i) many.push_back({true, "function_number_" + std::to_string(i), "", "Long"});
  const std::string large = HeaderBuilder::encode(HeaderBuilder::build("/l/lib many.so", many));
  // Guards the premise of the test. Above 3 MiB, or 3,145,728 bytes, the file is large enough to
  // be read in pieces; if the written form grew much shorter, the check would fail here and not
  // quietly test a small file.
  ASSERT_GT(large.size(), 3u << 20);
  testfiles::writeFile(folder.path() / "many.pbi", large);
  // Collects every call in a list, so a path reported twice fails the comparison below, which a
  // single string would hide.
  std::vector<std::string> heard;
  IncludeReader::Loaded loaded = IncludeReader::load(
      (folder.path() / "many.pbi").string(), [&](const std::string& path) { heard.push_back(path); });
  EXPECT_EQ(loaded.bytes, large);
  EXPECT_EQ(heard, std::vector<std::string>{"/l/lib many.so"});
  // Works on bytes alone and gives no value when no library line is found, so a caller can tell
  // "not there" from a path.
  EXPECT_EQ(IncludeReader::libraryPathAhead(large), "/l/lib many.so");
  EXPECT_EQ(IncludeReader::libraryPathAhead("no library here\r\n"), std::nullopt);

  // The empty name joins to the folder itself, so the second case tries to read a directory. Such
  // a path exists and may even open, but gives no bytes, and has to be reported like a missing
  // file and not as an empty one.
  for (const char* unreadable : {"missing.pb", ""}) {
    reading = IncludeReader::readFile((folder.path() / unreadable).string());
    EXPECT_FALSE(reading.include) << unreadable;
    EXPECT_NE(reading.problem.find("cannot be read"), std::string::npos) << reading.problem;
  }
}

// Read on a thread of its own: the same reading as readFile, the library's
// path heard once on the caller's thread, what the caller's hearing throws
// thrown out of it.
TEST(IncludeReaderTest, ReadingBesideTheCaller) {
  testfiles::TempFolder folder("tolvane-include-beside");
  ASSERT_FALSE(folder.path().empty());
  std::vector<FunctionRow> many;
  for (int i = 0; i < 60000; ++i) many.push_back({true, "beside_" + std::to_string(i), "", "Long"});
  const std::string path = (folder.path() / "many.pbi").string();
  testfiles::writeFile(path, HeaderBuilder::encode(HeaderBuilder::build("/l/lib many.so", many)));

  // Neither list is locked: the callback is expected on this thread, and the lists are looked at
  // only after readBeside has returned. A callback moved to the reading thread would be caught by
  // the comparison of ids.
  std::vector<std::thread::id> heardOn;
  std::vector<std::string> heard;
  IncludeReader::Reading reading = IncludeReader::readBeside(path, [&](const std::string& library) {
    heardOn.push_back(std::this_thread::get_id());
    heard.push_back(library);
  });
  ASSERT_TRUE(reading.include) << reading.problem;
  // The plain reading of the same file is the reference, so both ways must agree on all 60,000
  // bindings and their order.
  EXPECT_EQ(reading.include->bindings, IncludeReader::readFile(path).include->bindings);
  EXPECT_EQ(heard, std::vector<std::string>{"/l/lib many.so"});
  EXPECT_EQ(heardOn, std::vector<std::thread::id>{std::this_thread::get_id()});

  // The file is the good one from above, so the exception can only come from the callback. It has
  // to arrive at the caller with its own type and not be turned into a problem in the reading.
  EXPECT_THROW(IncludeReader::readBeside(
                   path, [](const std::string&) { throw std::runtime_error("no listing"); }),
               std::runtime_error);

  // Emptied because it still holds the path heard in the first reading, which would spoil the
  // check that a missing file reports none.
  heard.clear();
  const std::string missing = (folder.path() / "missing.pb").string();
  reading = IncludeReader::readBeside(missing, [&](const std::string& l) { heard.push_back(l); });
  EXPECT_FALSE(reading.include);
  EXPECT_NE(reading.problem.find("cannot be read"), std::string::npos) << reading.problem;
  EXPECT_TRUE(heard.empty());
}

// Which row each binding restores: the exact name, rows of one name in
// order, and what the library no longer defines told once, in file order.
TEST(IncludeRestoreTest, BindingsFindTheirRowsByTheExactName) {
  std::vector<FunctionRow> rows = {{false, "foo_open", "", "Long"},
                                   {false, "Foo_Close", "", "Long"},
                                   {false, "foo_open", "", "Long"},
                                   {false, "caf\xC3\xA9", "", "Long"},
                                   {false, "price_in_\xE2\x82\xAC", "", "Long"}};
  const std::vector<Binding> bindings = {
      {"foo_open", "a.l", "Long", false},  {"foo_close", "", "Long", false},
      {"foo_open", "b.l", "Quad", true},   {"foo_open", "c.l", "Long", false},
      {"caf\xC3\xA9", "", "Word", false},  {"price_in_", "", "Byte", false},
      {"gone", "", "Long", false},         {"gone", "", "Long", false}};
  // restore changes `rows` in place and returns a plan with one entry in rowOf for each binding,
  // or -1 where no row was found.
  IncludeRestore::Plan plan = IncludeRestore::restore(rows, bindings);
  // The three foo_open bindings meet two rows, so they take rows 0 and 2 and the third gets -1.
  // foo_close does not match Foo_Close, as case counts. price_in_ finds row 4 although the row's
  // name ends in a euro sign that the binding lacks.
  EXPECT_EQ(plan.rowOf, (std::vector<int>{0, -1, 2, -1, 3, 4, -1, -1}));
  EXPECT_EQ(plan.restored, 4u);
  // The two lists part the unmatched bindings: missing has names with no row at all, surplus has
  // names whose rows are all taken. gone is bound twice but listed once.
  EXPECT_EQ(plan.missing, (std::vector<std::string>{"foo_close", "gone"}));
  EXPECT_EQ(plan.surplus, std::vector<std::string>{"foo_open"});
  // A restored row is ticked and takes the binding's parameters and type. Foo_Close was bound by
  // nothing and keeps its values, unticked.
  EXPECT_EQ(rows, (std::vector<FunctionRow>{{true, "foo_open", "a.l", "Long"},
                                            {false, "Foo_Close", "", "Long"},
                                            {true, "foo_open", "b.l", "Quad"},
                                            {true, "caf\xC3\xA9", "", "Word"},
                                            {true, "price_in_\xE2\x82\xAC", "", "Byte"}}));
  // A bound row keeps a header's declaration only where the file wrote it.
  EXPECT_TRUE(plan.keepsDeclaration(1));
  // The argument is a row's index. Row 2 was restored by the second foo_open binding, whose flag
  // is true; rows 0 and 3 below were restored by bindings without it. Row 1 above has no binding
  // and so keeps its declaration.
  EXPECT_TRUE(plan.keepsDeclaration(2));
  EXPECT_FALSE(plan.keepsDeclaration(0));
  EXPECT_FALSE(plan.keepsDeclaration(3));
}

// Bindings that leave the rows' order: each row is restored at most once,
// and a name is matched whole.
TEST(IncludeRestoreTest, BindingsOutOfTheRowsOrderFindTheirRowsOnce) {
  struct Case {
    std::vector<std::string> rows, bindings;
    std::vector<int> rowOf;
    std::vector<std::string> surplus;
  };
  // In the first case g stands before the rows already taken by f, so the search cannot just run
  // forward. In the last, the second f must go back to row 1 after g took row 2, and the third f
  // finds both its rows used. f_x and f check that a name is not matched by its start.
  const Case cases[] = {
      {{"g", "f", "f"}, {"f", "f", "g", "f"}, {1, 2, 0, -1}, {"f"}},
      {{"a", "b", "c"}, {"c", "b", "a"}, {2, 1, 0}, {}},
      {{"f_x", "f"}, {"f", "f_x"}, {1, 0}, {}},
      {{"f", "f", "g"}, {"f", "g", "f", "f"}, {0, 2, 1, -1}, {"f"}},
  };
  for (const Case& c : cases) {
    std::vector<FunctionRow> rows;
    for (const std::string& name : c.rows) rows.push_back({false, name, "", "Long"});
    std::vector<Binding> bindings;
    // Each binding gets parameters of its own, p0.l, p1.l and so on, so the final loop can tell
    // which binding reached a row even when the names are equal.
    for (std::size_t i = 0; i < c.bindings.size(); ++i)
      bindings.push_back({c.bindings[i], "p" + std::to_string(i) + ".l", "Long", false});
    IncludeRestore::Plan plan = IncludeRestore::restore(rows, bindings);
    const std::string shown = testing::PrintToString(c.bindings);
    EXPECT_EQ(plan.rowOf, c.rowOf) << shown;
    EXPECT_EQ(plan.surplus, c.surplus) << shown;
    // Every bound name occurs in the rows, so a binding left over counts as surplus and not as
    // missing.
    EXPECT_TRUE(plan.missing.empty()) << shown;
    for (std::size_t b = 0; b < c.rowOf.size(); ++b) {
      // Without this skip, -1 would be turned into a huge unsigned index into the rows.
      if (c.rowOf[b] < 0) continue;
      EXPECT_EQ(rows[c.rowOf[b]].parameters, bindings[b].parameters) << shown;
    }
  }
}

TEST(IncludeRestoreTest, TheReportNamesTheFirstTenAndCountsTheRest) {
  // The plan is filled by hand, as the report depends on its counts and lists alone and needs no
  // rows.
  IncludeRestore::Plan plan;
  plan.restored = 1;
  // One restored row takes the singular, and empty lists add no line, not even a line end.
  EXPECT_EQ(IncludeRestore::report("a.pb", plan, {}), "Restored 1 row from a.pb.");
  // Thirteen names are three past the ten that are shown, which gives "and 3 more" while the count
  // in the sentence stays 13.
  for (int i = 1; i <= 13; ++i) plan.missing.push_back("f" + std::to_string(i));
  plan.restored = 40;
  plan.surplus = {"twice"};
  // The last argument pairs the path of a header with the reason it could not be read. The parts
  // follow a fixed order: restored rows, missing names, surplus names, then headers, each on its
  // own line with no line end after the last.
  EXPECT_EQ(IncludeRestore::report("a.pb", plan, {{"/usr/include/gone.h", "no such file"}}),
            "Restored 40 rows from a.pb.\n"
            "The library no longer defines 13 functions the file binds: "
            "f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, and 3 more.\n"
            "The file binds more often than the library lists them: twice.\n"
            "The C header /usr/include/gone.h could not be read: no such file");
}

}  // namespace
