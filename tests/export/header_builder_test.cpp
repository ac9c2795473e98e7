// The header text and its bytes: the worked example byte for byte, the
// library stem, the names made from stems and function names, the binding
// variable of a keyword's name, the line forms per row, the second try by
// the library's own name, the lines a C header adds (comments and the
// header block) and the single-byte encoding.
#include "export/header_builder.hpp"
#include "support/purebasic_check.hpp"
#include "import/symbol_listing.hpp"
#include "util/purebasic_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kDemoPath = "/usr/lib/libdemo.so.1";

const std::string kDemoLibraryBlock =
    "Global hLib_libdemo.i\r\n"
    "hLib_libdemo = OpenLibrary (#PB_Any,\"/usr/lib/libdemo.so.1\")\r\n"
    "If Not hLib_libdemo\r\n"
    "   Debug \"Error. Lib wasn't found in line \"+Str (#PB_Compiler_Line-2)\r\n"
    "   End\r\n"
    "Endif\r\n";

std::vector<FunctionRow> demoRows() {
  return {{true, "demo_open", "name.s,flags.l", "Long"},
          {false, "demo_close", "", "Long"},
          {true, "demo_version", "", "String"}};
}

TEST(HeaderBuilderTest, WorkedExampleByteForByte) {
  const std::string expected =
      "PrototypeC.L proto_demo_open(name.s,flags.l)\r\n"
      "PrototypeC.S proto_demo_version()\r\n"
      "\r\n" +
      kDemoLibraryBlock +
      "\r\n"
      "Global demo_open.proto_demo_open = GetFunction (hLib_libdemo,\"demo_open\")\r\n"
      "Global demo_version.proto_demo_version = GetFunction (hLib_libdemo,\"demo_version\")\r\n";

  std::string text = HeaderBuilder::build(kDemoPath, demoRows());
  EXPECT_EQ(text, expected);
  std::string bytes = HeaderBuilder::encode(text);
  ASSERT_EQ(bytes.size(), 436u);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes.substr(0, 4), "\x50\x72\x6F\x74");
  EXPECT_EQ(bytes.substr(434), "\x0D\x0A");
}

TEST(HeaderBuilderTest, NoTickedRowGivesTheLibraryBlockBetweenEmptyLines) {
  std::vector<FunctionRow> rows = demoRows();
  for (auto& row : rows) row.ticked = false;
  for (const auto& given : {rows, std::vector<FunctionRow>{}}) {
    std::string bytes = HeaderBuilder::encode(HeaderBuilder::build(kDemoPath, given));
    EXPECT_EQ(bytes.size(), 196u);
    EXPECT_EQ(bytes, "\r\n" + kDemoLibraryBlock + "\r\n");
  }
}

TEST(HeaderBuilderTest, LibraryStemAndPathInTheBlock) {
  struct Case {
    const char* path;
    const char* handle;
  } const cases[] = {
      {"/usr/lib/libz.so", "hLib_libz"},
      {"/lib/plain", "hLib_plain"},
      {"/usr/lib/libgtk-x11-2.0.so.0", "hLib_libgtk_x11_2"},
      {"/usr/lib/libstdc++.so.6", "hLib_libstdc__"},
      {"/lib64/ld-linux-x86-64.so.2", "hLib_ld_linux_x86_64"},
      {"/opt/x/.hidden.so", "hLib_"},
      {"/usr/lib/", "hLib_"},
      {"\"/usr/lib/libz.so", "hLib_libz"},      // a leading quote is skipped
      {"/usr/lib/li\"bz.so", "hLib_li"},        // the component ends at a quote
      {"/usr/lib/a\"b-c.so", "hLib_a"},
      {"/usr/lib/\"libz.so", "hLib_"},
      {"/opt/a\"b/libq.so.2", "hLib_libq"},     // quotes in other components do not count
      {"libz.so.1", "hLib_libz"},                // no "/" at all
      {"", "hLib_"},
      {"/opt/caf\xC3\xA9 lib/l\xC3\xA9 x.so", "hLib_l__x"},  // one "_" per character
      {"/opt/l\xE9x.so", "hLib_l_x"},           // a file name in a single-byte encoding
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeaderBuilder::handleVariable(c.path), c.handle) << "path: " << c.path;
    std::string handle = c.handle;
    std::string block = "Global " + handle + ".i\r\n" + handle +
                        " = OpenLibrary (#PB_Any,\"" + c.path + "\")\r\nIf Not " + handle +
                        "\r\n";
    EXPECT_EQ(HeaderBuilder::build(c.path, {}).substr(2, block.size()), block)
        << "path copied unescaped, handle in lines 1 to 3: " << c.path;
  }
}

TEST(HeaderBuilderTest, TickedRowsInOrderWithTheirLines) {
  const std::vector<FunctionRow> rows = {
      {false, "skipped_first", "a.l", "Long"},
      {true, "zeta", "", "Quad"},
      {true, "alpha", "p.s, q.l", "Float"},
      {false, "skipped_middle", "", "Word"},
      {true, "zeta", "x.b", "Byte"},          // duplicates stay
      {true, "strlen", "s.p-utf8", "Integer"},
      {true, "sqrt", "x.d", "Double"},
      {true, "lower", "", "long"},            // the letter is taken unchanged
      {true, "untyped", "", ""},              // no letter at all
      {true, "\"odd(\"", "\")", "\xC3\x89tat"},  // nothing escaped; a letter may be non-ASCII
  };
  const std::string prototypes =
      "PrototypeC.Q proto_zeta()\r\n"
      "PrototypeC.F proto_alpha(p.s, q.l)\r\n"
      "PrototypeC.B proto_zeta(x.b)\r\n"
      "PrototypeC.I proto_strlen(s.p-utf8)\r\n"
      "PrototypeC.D proto_sqrt(x.d)\r\n"
      "PrototypeC.l proto_lower()\r\n"
      "PrototypeC. proto_untyped()\r\n"
      "PrototypeC.\xC3\x89 proto__odd__(\"))\r\n";
  const std::string bindings =
      "Global zeta.proto_zeta = GetFunction (hLib_libx,\"zeta\")\r\n"
      "Global alpha.proto_alpha = GetFunction (hLib_libx,\"alpha\")\r\n"
      "Global zeta.proto_zeta = GetFunction (hLib_libx,\"zeta\")\r\n"
      "Global strlen.proto_strlen = GetFunction (hLib_libx,\"strlen\")\r\n"
      "Global sqrt.proto_sqrt = GetFunction (hLib_libx,\"sqrt\")\r\n"
      "Global lower.proto_lower = GetFunction (hLib_libx,\"lower\")\r\n"
      "Global untyped.proto_untyped = GetFunction (hLib_libx,\"untyped\")\r\n"
      "Global _odd__.proto__odd__ = GetFunction (hLib_libx,\"\"odd(\"\")\r\n";
  std::string text = HeaderBuilder::build("/l/libx.so", rows);
  std::string block = HeaderBuilder::build("/l/libx.so", {});
  EXPECT_EQ(text, prototypes + block + bindings);
  EXPECT_EQ(text.find("skipped"), std::string::npos);
}

// A stem or a function name becomes a name the compiler accepts: one "_"
// for every character outside A-Z, a-z, 0-9 and "_".
TEST(HeaderBuilderTest, NamesHoldOnlyLettersDigitsAndUnderscores) {
  struct Case {
    std::string text;
    std::string name;
  } const cases[] = {
      {"libgtk-x11-2", "libgtk_x11_2"},
      {"libstdc++", "libstdc__"},
      {"foo.cold", "foo_cold"},
      {"a b\tc", "a_b_c"},
      {"x\r\ny", "x__y"},
      {"\"odd(\"", "_odd__"},
      {"0x1F", "0x1F"},                          // digits, also leading, stay
      {"Valid_Name_09", "Valid_Name_09"},
      {"_", "_"},
      {"", ""},
      {"caf\xC3\xA9", "caf_"},                 // é, two bytes: one character
      {"\xE2\x82\xAC" "5", "_5"},             // €, three bytes
      {"\xF0\x9F\x98\x80", "_"},             // four bytes
      {"\xC3\xA9\xC3\xA9", "__"},
      {"caf\xE9", "caf_"},                      // not UTF-8: each byte counts
      {"\xC3(", "__"},
      {"\xC3" "a", "_a"},                       // cut short: the next byte is its own
      {"\x80\xBF", "__"},
      {std::string("a\0b", 3), "a_b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(PureBasicNames::identifier(c.text), c.name);
    // The same rule for the prototype and the bound variable; the quoted
    // name is the one the library exports and stays exact (but for line
    // ends, written as blanks).
    std::string text = HeaderBuilder::build("/l/libx.so", {{true, c.text, "", "Long"}});
    std::string quoted = c.text;
    for (char& ch : quoted)
      if (ch == '\r' || ch == '\n') ch = ' ';
    const std::string prototype = "PrototypeC.L proto_" + c.name + "()\r\n";
    const std::string binding = "Global " + c.name + ".proto_" + c.name +
                                " = GetFunction (hLib_libx,\"" + quoted + "\")\r\n";
    EXPECT_EQ(text.substr(0, prototype.size()), prototype);
    ASSERT_GE(text.size(), binding.size());
    EXPECT_EQ(text.substr(text.size() - binding.size()), binding);
  }
}

// A variable may not be named by a keyword, in any case: the bound variable
// then gets a "_" of its own. The rule looks at the name as mapped, so a
// name that only holds a keyword, or that mapping turns into something
// else, stays as it is; the prototype and the quoted name never change.
TEST(HeaderBuilderTest, AVariableNamedByAKeywordGetsAnUnderscore) {
  struct Case {
    std::string name;
    std::string variable;
  } const cases[] = {
      {"read", "read_"},
      {"Read", "Read_"},
      {"READ", "READ_"},
      {"select", "select_"},
      {"SeLeCt", "SeLeCt_"},
      {"data", "data_"},
      {"EndIf", "EndIf_"},
      {"xor", "xor_"},
      {"macroexpandedcount", "macroexpandedcount_"},
      // Names that only hold, begin or end like a keyword.
      {"readdir", "readdir"},
      {"thread", "thread"},
      {"pselect", "pselect"},
      {"select_", "select_"},
      {"_end", "_end"},
      {"len", "len"},  // a command's name, not a keyword
      // Mapped first: what is looked at is the name the file shows.
      {"read.cold", "read_cold"},
      {"select@@GLIBC_2.2.5", "select__GLIBC_2_2_5"},
      {"r\xC3\xA9" "ad", "r_ad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string proto = PureBasicNames::identifier(c.name);
    std::string text = HeaderBuilder::build("/lib/libc.so.6", {{true, c.name, "fd.l", "Long"}});
    const std::string prototype = "PrototypeC.L proto_" + proto + "(fd.l)\r\n";
    const std::string binding = "Global " + c.variable + ".proto_" + proto +
                                " = GetFunction (hLib_libc,\"" + c.name + "\")\r\n";
    EXPECT_EQ(text, prototype + HeaderBuilder::build("/lib/libc.so.6", {}) + binding);
  }
}

// libc's own: readelf lists read and select with their default version,
// which the import cuts; the rows then bind under read_ and select_.
TEST(HeaderBuilderTest, KeywordFunctionsOfAVersionedLibraryAsImported) {
  const std::string listing =
      "\nSymbol table '.dynsym' contains 3000 entries:\n"
      "   Num:    Value          Size Type    Bind   Vis      Ndx Name\n"
      "  1206: 00000000000f82a0   157 FUNC    GLOBAL DEFAULT   16 read@@GLIBC_2.2.5\n"
      "  2343: 00000000000d0080   240 FUNC    WEAK   DEFAULT   16 readdir@@GLIBC_2.2.5\n"
      "  2758: 00000000000fe8a0   485 FUNC    WEAK   DEFAULT   16 select@@GLIBC_2.2.5\n";
  std::vector<FunctionRow> rows;
  for (const std::string& name : SymbolListing::functionNames(listing))
    rows.push_back({true, name, "", "Long"});
  ASSERT_EQ(rows.size(), 3u);
  const std::string path = "/lib/x86_64-linux-gnu/libc.so.6";
  EXPECT_EQ(HeaderBuilder::build(path, rows),
            "PrototypeC.L proto_read()\r\n"
            "PrototypeC.L proto_readdir()\r\n"
            "PrototypeC.L proto_select()\r\n" +
                HeaderBuilder::build(path, {}) +
                "Global read_.proto_read = GetFunction (hLib_libc,\"read\")\r\n"
                "Global readdir.proto_readdir = GetFunction (hLib_libc,\"readdir\")\r\n"
                "Global select_.proto_select = GetFunction (hLib_libc,\"select\")\r\n");
}

// The lines of `text`, without their CR LF.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The line (numbered from 1) that the Debug line's #PB_Compiler_Line-N
// names, as the compiler works it out; 0 when there is no Debug line.
std::size_t lineTheDebugNames(const std::vector<std::string>& lines) {
  const std::string_view marker = "#PB_Compiler_Line-";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = lines[i].find(marker);
    if (at == std::string::npos) continue;
    return i + 1 - std::stoul(lines[i].substr(at + marker.size()));
  }
  return 0;
}

// Where the library names itself, a failed OpenLibrary of the path tries
// that name once more on the line after it; the Debug line still names the
// first OpenLibrary's line. No name, the path itself, or a name that could
// not stand in the quotes adds nothing.
TEST(HeaderBuilderTest, TheLibrarysOwnNameIsTriedOnceMore) {
  const std::vector<FunctionRow> rows = {{true, "crc32", "crc.i", "Integer"}};
  const std::string path = "/lib/x86_64-linux-gnu/libz.so.1.2.13";
  HeaderBuilder::Extras extras;
  extras.soname = "libz.so.1";
  const std::string text = HeaderBuilder::build(path, rows, extras);
  const std::string plain = HeaderBuilder::build(path, rows);
  const std::string open = "hLib_libz = OpenLibrary (#PB_Any,\"" + path + "\")\r\n";
  const std::string retry =
      "If Not hLib_libz : hLib_libz = OpenLibrary (#PB_Any,\"libz.so.1\") : EndIf\r\n";
  std::string expected = plain;
  expected.insert(expected.find(open) + open.size(), retry);
  expected.replace(expected.find("#PB_Compiler_Line-2"), 19, "#PB_Compiler_Line-3");
  EXPECT_EQ(text, expected);

  for (const std::string* file : {&text, &plain}) {
    std::vector<std::string> lines = linesOf(*file);
    std::size_t named = lineTheDebugNames(lines);
    ASSERT_GT(named, 0u);
    EXPECT_EQ(lines[named - 1], open.substr(0, open.size() - 2))
        << "the Debug line names line " << named;
    EXPECT_EQ(PureBasicCheck::problems(HeaderBuilder::encode(*file)),
              std::vector<std::string>{});
  }

  struct Case {
    std::optional<std::string> soname;
    const char* why;
  } const unwritten[] = {
      {std::nullopt, "no name"},
      {"", "an empty name"},
      {path, "the path itself"},
      {"lib\"z.so.1", "a double quote"},
      {"libz\r\n.so", "a line end"},
      {"lib\xC3\xA9.so", "not ASCII"},
  };
  for (const auto& c : unwritten) {
    HeaderBuilder::Extras none;
    none.soname = c.soname;
    EXPECT_EQ(HeaderBuilder::build(path, rows, none), plain) << c.why;
  }
}

// zlib's own declarations, as a reading of zlib.h keeps them.
CDeclarations::Declarations zlibHeader() {
  CDeclarations::Declarations header;
  header.header = "/usr/include/zlib.h";
  header.functions["crc32"].declaration = "uLong crc32(uLong crc, const Bytef *buf, uInt len)";
  header.functions["zlibVersion"].declaration = "const char *zlibVersion(void)";
  header.functions["gzprintf"].declaration = "int gzprintf(gzFile file, const char *format, ...)";
  header.functions["odd"].declaration = "long double odd(long double x)";
  return header;
}

HeaderBuilder::Declared declared(std::size_t row, const CDeclarations::Declarations& header,
                                 const std::string& name,
                                 IncludeBlock::Bound::Binding binding =
                                     IncludeBlock::Bound::Binding::Prototype) {
  return {row, {&header, &header.functions.at(name), name, binding}};
}

// A ticked row a header declared gets the C declaration in a comment above
// its prototype, saying so when no prototype binds it as declared; the
// header block stands before everything else. Unticked rows, rows beyond
// the list and rows given twice add nothing; without a ticked declared row
// the file is the plain one.
TEST(HeaderBuilderTest, DeclaredRowsGetTheirCommentAndTheHeaderBlock) {
  const CDeclarations::Declarations zlib = zlibHeader();
  const std::vector<FunctionRow> rows = {
      {true, "adler32", "", "Long"},                     // not declared
      {true, "crc32", "crc.i,*buf,len.l", "Integer"},
      {false, "zlibVersion", "", "Integer"},             // declared, not ticked
      {true, "gzprintf", "", "Long"},
      {true, "odd", "", "Long"},
  };
  using Binding = IncludeBlock::Bound::Binding;
  HeaderBuilder::Extras extras;
  extras.soname = "libz.so.1";
  extras.declared = {declared(1, zlib, "crc32"), declared(1, zlib, "crc32"),
                     declared(2, zlib, "zlibVersion"),
                     declared(3, zlib, "gzprintf", Binding::Variadic),
                     declared(4, zlib, "odd", Binding::Unbindable),
                     declared(9, zlib, "crc32")};
  const std::string path = "/lib/libz.so.1.2.13";
  const std::string text = HeaderBuilder::build(path, rows, extras);

  std::vector<IncludeBlock::Bound> bound;
  for (std::size_t i : {0, 3, 4}) bound.push_back(extras.declared[i].bound);
  const std::string block = IncludeBlock::text(bound);
  ASSERT_NE(block.find("; From the C header /usr/include/zlib.h\r\n"), std::string::npos);
  HeaderBuilder::Extras plainExtras;
  plainExtras.soname = extras.soname;
  const std::string plain = HeaderBuilder::build(path, rows, plainExtras);
  EXPECT_EQ(text.substr(0, block.size()), block) << "the block comes first";
  EXPECT_EQ(text.substr(block.size()),
            "PrototypeC.L proto_adler32()\r\n"
            "; uLong crc32(uLong crc, const Bytef *buf, uInt len)\r\n"
            "PrototypeC.I proto_crc32(crc.i,*buf,len.l)\r\n"
            "; variadic: int gzprintf(gzFile file, const char *format, ...)\r\n"
            "PrototypeC.L proto_gzprintf()\r\n"
            "; cannot be bound by a prototype: long double odd(long double x)\r\n"
            "PrototypeC.L proto_odd()\r\n" +
                plain.substr(plain.find("\r\n\r\n") + 2));
  EXPECT_EQ(PureBasicCheck::problems(HeaderBuilder::encode(text)), std::vector<std::string>{});

  // Nothing ticked that a header declared: not a byte of it.
  std::vector<FunctionRow> unticked = rows;
  for (std::size_t i : {1, 3, 4}) unticked[i].ticked = false;
  EXPECT_EQ(HeaderBuilder::build(path, unticked, extras),
            HeaderBuilder::build(path, unticked, plainExtras));
  EXPECT_EQ(HeaderBuilder::build(path, unticked, extras).find(';'), std::string::npos);
}

// A declaration with a line end in it stays one comment line.
TEST(HeaderBuilderTest, ACommentKeepsItsOneLine) {
  CDeclarations::Declarations header;
  header.header = "/h.h";
  header.functions["f"].declaration = "int f(int a,\r\n       int b)";
  EXPECT_EQ(IncludeBlock::comment({&header, &header.functions.at("f"), "f"}),
            "; int f(int a,  " + std::string(7, ' ') + "int b)\r\n");
}

TEST(HeaderBuilderTest, EncodingKeepsLatin1AndDropsTheRest) {
  struct Case {
    std::string text;
    std::string bytes;
  } const cases[] = {
      {"plain ASCII\r\n", "plain ASCII\r\n"},
      {"\x01", "\x01"},
      {"\x7F", "\x7F"},
      {"\xC2\x80", "\x80"},
      {"caf\xC3\xA9", "caf\xE9"},
      {"\xC3\xBF", "\xFF"},
      {"a\xC4\x80z", "az"},                       // U+0100, the first one left out
      {"5\xE2\x82\xAC", "5"},                     // U+20AC
      {"\xEF\xBB\xBFx", "x"},                     // a byte-order mark in the text is dropped too
      {"\xF0\x9F\x98\x80!", "!"},                 // beyond the basic plane
      {std::string("a\0b", 3), "ab"},             // no NUL ever reaches the file
      // Bytes outside well-formed UTF-8 are written as they stand.
      {"caf\xE9.so", "caf\xE9.so"},
      {"\xC3", "\xC3"},                           // cut short
      {"\xC3(", "\xC3("},
      {"\xC0\x80", "\xC0\x80"},                   // overlong NUL stays two bytes, no NUL
      {"\xED\xA0\x80", "\xED\xA0\x80"},           // surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},   // beyond U+10FFFF
      {"\x80\xBF", "\x80\xBF"},                   // stray continuation bytes
      // The same within longer runs of ASCII, at every place in a word.
      {std::string("Prototy\0pe.L proto_a", 21), "Prototype.L proto_a"},
      {"0123456\xC3\xA9" "89abcdef\xE2\x82\xAC" "0123456789", "0123456\xE9" "89abcdef0123456789"},
      {std::string(16, 'a') + "\xE9" + std::string(7, 'b') + '\0',
       std::string(16, 'a') + "\xE9" + std::string(7, 'b')},
  };
  for (const auto& c : cases) {
    std::string bytes = HeaderBuilder::encode(c.text);
    EXPECT_EQ(bytes, c.bytes) << "text: " << testing::PrintToString(c.text);
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
  }
}

TEST(HeaderBuilderTest, NonLatin1CharactersShortenTheFileByOneBytePerCharacter) {
  // é in a parameter becomes E9; € in the path is missing from the file.
  const std::string path = "/opt/\xE2\x82\xAC/libdemo.so.1";
  std::vector<FunctionRow> rows = {{true, "demo_open", "caf\xC3\xA9.s", "Long"}};
  std::string text = HeaderBuilder::build(path, rows);
  std::string bytes = HeaderBuilder::encode(text);
  std::size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  EXPECT_EQ(bytes.size(), characters - 1);
  EXPECT_NE(bytes.find("proto_demo_open(caf\xE9.s)\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("OpenLibrary (#PB_Any,\"/opt//libdemo.so.1\")"), std::string::npos);
}

}  // namespace
