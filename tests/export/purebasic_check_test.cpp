// The checker of generated files: a valid include of every form Tolvane
// writes passes, and each broken rule, one per file, is found and named.
#include "support/purebasic_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// `lines` joined with CR LF after each.
std::string file(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF too, and an empty entry becomes a blank line, so a case can take
  // a line out by replacing it with "" without moving the lines after it.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The base of the first two tests. Cases quote whole elements, leading blanks included, so an edit
// here must be carried into each `from` that names the line. Order matters too: z_stream stands
// above the prototype that points to it, and hLib_libz is declared before it is assigned. Both
// EndIf and Endif occur, so the checker must take either spelling.
const std::vector<std::string> kValid = {
    "; From the C header /usr/include/zlib.h",
    "CompilerIf Not Defined(Z_OK, #PB_Constant) : #Z_OK = 0 : CompilerEndIf",
    "CompilerIf Not Defined(ZLIB_VERSION, #PB_Constant) : #ZLIB_VERSION = \"1.2.13\" : CompilerEndIf",
    "#Z_BIG = $7FFFFFFFFFFFFFFF",
    "PrototypeC.i alloc_func(opaque.i, items.l, size.l)",
    "CompilerIf Not Defined(z_stream, #PB_Structure)",
    "  Structure z_stream Align #PB_Structure_AlignC",
    "    *next_in",
    "    avail_in.l",
    "    zalloc.alloc_func",
    "    *self.z_stream",
    "    pad.a[4]",
    "    StructureUnion",
    "      i.l",
    "      f.f",
    "    EndStructureUnion",
    "  EndStructure",
    "CompilerEndIf",
    "",
    "; int deflateInit_(z_streamp strm, int level, const char *version, int stream_size)",
    "PrototypeC.L proto_deflateInit_(*strm.z_stream,level.l,version.p-utf8,stream_size.l)",
    "PrototypeC.I proto_zlibVersion()",
    "",
    "Global hLib_libz.i",
    "hLib_libz = OpenLibrary (#PB_Any,\"/lib/libz.so.1\")",
    "If Not hLib_libz : hLib_libz = OpenLibrary (#PB_Any,\"libz.so.1\") : EndIf",
    "If Not hLib_libz",
    "   Debug \"Error. Lib wasn't found in line \"+Str (#PB_Compiler_Line-3)",
    "   End",
    "Endif",
    "",
    "Global deflateInit_.proto_deflateInit_ = GetFunction (hLib_libz,\"deflateInit_\")",
    "Global zlibVersion.proto_zlibVersion = GetFunction (hLib_libz,\"zlibVersion\")",
};

// The baseline for EachBrokenRuleIsFound: only while the unchanged lines give no report must a
// report on a changed copy come from the change. Comparing with an empty vector makes a failure
// print the unwanted reports.
TEST(PureBasicCheckTest, AValidIncludePasses) {
  EXPECT_EQ(PureBasicCheck::problems(file(kValid)), std::vector<std::string>{});
  EXPECT_EQ(PureBasicCheck::problems(""), std::vector<std::string>{});
}

// Each case changes the valid file in one place; the checker must name
// that fault (the text given is part of its report).
TEST(PureBasicCheckTest, EachBrokenRuleIsFound) {
  // An empty `to` leaves a blank line, which is how unclosed blocks are made: without Endif, the
  // If above it stays open to the end of the text.
  struct Case {
    std::string from;  // a line of kValid, replaced ...
    std::string to;    // ... by this one
    std::string found;
  } const cases[] = {
      {"Global hLib_libz.i", "Define.l x", "used before it is declared: hLib_libz"},
      {"Global zlibVersion.proto_zlibVersion = GetFunction (hLib_libz,\"zlibVersion\")",
       "zlibVersion.proto_zlibVersion = GetFunction (hLib_libz,\"zlibVersion\")",
       "defined by assignment"},
      {"Global hLib_libz.i", "Global hLib_libz-2.i", "declaration that is not"},
      {"PrototypeC.I proto_zlibVersion()", "PrototypeC.p-utf8 proto_zlibVersion()",
       "result is a pseudotype"},
      {"PrototypeC.I proto_zlibVersion()", "PrototypeC. proto_zlibVersion()",
       "without its result type"},
      {"PrototypeC.I proto_zlibVersion()", "PrototypeC.I proto_zlibVersion(data.l)",
       "a keyword as a name: data"},
      {"PrototypeC.I proto_zlibVersion()", "PrototypeC.I proto_zlibVersion(a.l,A.i)",
       "parameter defined twice"},
      {"PrototypeC.I proto_zlibVersion()", "PrototypeC.I proto_zlibVersion(x y)",
       "not [*]name[.type]"},
      {"PrototypeC.I proto_zlibVersion()", "PrototypeC.I proto_zlibVersion(*p.z_strem)",
       "neither native nor defined above"},
      {"PrototypeC.I proto_zlibVersion()", "PrototypeC.I proto_DEFLATEINIT_()",
       "defined twice (case aside): proto_DEFLATEINIT_"},
      {"    avail_in.l", "    avail_in.l : AVAIL_IN.i", "field defined twice"},
      {"    avail_in.l", "    avail in.l", "not [*]name[.type][[N]]"},
      {"    avail_in.l", "    avail_in.p-utf8", "pseudotype where none may stand"},
      {"    avail_in.l", "    inner.z_stream", "holds itself by value"},
      {"    pad.a[4]", "    pad.a[x]", "array size"},
      {"    EndStructureUnion", "", "where StructureUnion is open"},
      {"CompilerEndIf", "", "never closed: CompilerIf"},
      {"Endif", "", "never closed: If"},
      {"  EndStructure", "  EndStructure : EndStructure", "EndStructure where CompilerIf is open"},
      {"Global hLib_libz.i", "EndIf : Global hLib_libz.i", "EndIf without its opening"},
      {"#Z_BIG = $7FFFFFFFFFFFFFFF", "#z_ok = 1", "constant defined twice"},
      {"#Z_BIG = $7FFFFFFFFFFFFFFF", "#Z_BIG", "without its value"},
      {"Global hLib_libz.i", "Global hLib_libz.i : Global HLIB_LIBZ.i", "variable defined twice"},
      {"Global hLib_libz.i", "Global hLib_l\xE9z.i", "outside ASCII"},
      {"   End", "   End it", "text after end"},
      {"   End", "   Return 1", "not a statement of an include"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    // A fresh copy per case keeps the faults from adding up.
    std::vector<std::string> lines = kValid;
    auto at = std::find(lines.begin(), lines.end(), c.from);
    // Fatal, because the next line writes through `at`, which must not be the end iterator when
    // `from` no longer matches a line.
    ASSERT_NE(at, lines.end()) << c.from;
    *at = c.to;
    std::vector<std::string> found = PureBasicCheck::problems(file(lines));
    ASSERT_FALSE(found.empty());
    // Only the first report is compared, so the checker has to name the fault itself before
    // anything that follows from it. Further reports are allowed: without its Global line,
    // hLib_libz is used undeclared in several places.
    EXPECT_NE(found.front().find(c.found), std::string::npos) << found.front();
  }
}

// These texts reach the checker as they stand, not through file(), which would add the very CR LF
// under test.
TEST(PureBasicCheckTest, LineEndsAndBytes) {
  const std::string valid = file(kValid);
  // The NUL case states its length because a plain literal would end at the NUL: "Global a.i" is
  // 10 bytes, CR LF makes 12, and the NUL is the 13th. With two CRs in a row, the first is at
  // fault, since no LF follows it.
  struct Case {
    std::string bytes;
    std::string found;
  } const cases[] = {
      {"Global a.i\n", "an LF without CR"},
      {"Global a.i\r", "a CR without LF"},
      {"Global a.i\r\rGlobal b.i\r\n", "a CR without LF"},
      {"Global a.i", "the last line has no CR LF"},
      {std::string("Global a.i\r\n\0", 13), "NUL byte"},
      {"Global s.s = \"open\r\n", "never closed"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found = PureBasicCheck::problems(c.bytes);
    // Fatal, since front() below is undefined on an empty vector.
    ASSERT_FALSE(found.empty()) << c.found;
    EXPECT_NE(found.front().find(c.found), std::string::npos) << found.front();
  }
  // Text in strings and comments is not looked at.
  EXPECT_EQ(PureBasicCheck::problems("; caf\xE9 : x = y\r\nGlobal s.s = \"caf\xE9 ; : y\"\r\n"),
            std::vector<std::string>{});
}

}  // namespace
