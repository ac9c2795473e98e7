// Constant macros as the include writes them: each value in a form
// PureBasic reads as the same value, names made distinct, nothing twice.
#include "export/constant_text.hpp"
#include "export/include_block.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using CDeclarations::Constant;

// kind is not set here, so the integer cases rest on the value a new Constant starts with. The
// value is kept as a signed 64-bit number and isUnsigned tells how to read its bits: -1 with the
// flag set stands for 18446744073709551615.
Constant integer(std::string name, std::int64_t value, bool isUnsigned = false) {
  Constant constant;
  constant.name = std::move(name);
  constant.integer = value;
  constant.isUnsigned = isUnsigned;
  return constant;
}

// Starts from integer() so that the unused fields are filled alike, then switches the kind; the 0
// there is only a filler.
Constant real(std::string name, double value) {
  Constant constant = integer(std::move(name), 0);
  constant.kind = Constant::Kind::Real;
  constant.real = value;
  return constant;
}

// Takes a std::string, so a caller can pass a length and keep an embedded NUL, which a bare
// literal would be cut at.
Constant text(std::string name, std::string value) {
  Constant constant = integer(std::move(name), 0);
  constant.kind = Constant::Kind::Text;
  constant.text = std::move(value);
  return constant;
}

// Each call starts with an empty name map, so nothing carries over from one call to the next.
std::string written(const std::vector<Constant>& constants) {
  std::string block;
  std::unordered_map<std::string, std::string> names;
  ConstantText::append(block, constants, names);
  return block;
}

// The value goes in as it stands, so a text needs its PureBasic quotes already in it, and `after`
// must bring its own blank and semicolon.
std::string line(const std::string& name, const std::string& value, const std::string& after = "") {
  return "CompilerIf Not Defined(" + name + ", #PB_Constant) : #" + name + " = " + value +
         " : CompilerEndIf" + after + "\r\n";
}

// A lone backslash stays plain, but once a quote or an escapable control character forces the ~
// form, backslashes are doubled too. Controls without an escape become Chr(n) joined by +, and
// only the pieces that need it take the ~, as MIXED shows. The split literals in CONTROLS keep the
// compiler from reading the following letter as another hex digit.
TEST(ConstantText, EachValueIsWrittenAsPureBasicReadsIt) {
  const struct {
    Constant constant;
    std::string expected;
  } cases[] = {
      {integer("Z_OK", 0), line("Z_OK", "0")},
      {integer("Z_DEFAULT_COMPRESSION", -1), line("Z_DEFAULT_COMPRESSION", "-1")},
      {integer("G_MAXUINT", 4294967295, true), line("G_MAXUINT", "4294967295")},
      {integer("G_MAXINT64", INT64_MAX), line("G_MAXINT64", "9223372036854775807")},
      {integer("BIG_SIGNED_MAX", INT64_MAX, true), line("BIG_SIGNED_MAX", "9223372036854775807")},
      // Beyond what a Quad's decimal can say: its 64 bits in hexadecimal.
      {integer("G_MAXUINT64", -1, true),
       line("G_MAXUINT64", "$FFFFFFFFFFFFFFFF", " ; 18446744073709551615 (unsigned, the same 64 bits)")},
      {integer("TOP_BIT", INT64_MIN, true),
       line("TOP_BIT", "$8000000000000000", " ; 9223372036854775808 (unsigned, the same 64 bits)")},
      {integer("G_MININT64", INT64_MIN), line("G_MININT64", "$8000000000000000", " ; -9223372036854775808")},
      {integer("G_MININT", -2147483648LL), line("G_MININT", "-2147483648")},
      // Floating-point numbers: shortest round trip, always with a point.
      {real("G_PI", 3.141592653589793), line("G_PI", "3.141592653589793")},
      {real("ONE", 1), line("ONE", "1.0")},
      {real("TENTH_FLOAT", 0.10000000149011612), line("TENTH_FLOAT", "0.10000000149011612")},
      {real("G_MAXDOUBLE", 1.7976931348623157e308), line("G_MAXDOUBLE", "1.7976931348623157e308")},
      {real("TINY", -2.5e-300), line("TINY", "-2.5e-300")},
      {real("BIG", 1e300), line("BIG", "1.0e300")},
      {real("MINUS_ZERO", -0.0), line("MINUS_ZERO", "-0.0")},
      // Strings: plain where they can be, escaped only where they must.
      {text("ZLIB_VERSION", "1.2.13"), line("ZLIB_VERSION", "\"1.2.13\"")},
      {text("EMPTY", ""), line("EMPTY", "\"\"")},
      {text("G_DIR_SEPARATOR_S", "\\"), line("G_DIR_SEPARATOR_S", "\"\\\"")},
      {text("QUOTED", "say \"hi\"\n"), line("QUOTED", "~\"say \\\"hi\\\"\\n\"")},
      {text("ESCAPES", "a\tb\\c\r\a\b\f\v"), line("ESCAPES", "~\"a\\tb\\\\c\\r\\a\\b\\f\\v\"")},
      {text("CONTROLS", "\x01" "a\x1b" "b\x7f"), line("CONTROLS", "Chr(1) + \"a\" + Chr(27) + \"b\" + Chr(127)")},
      {text("MIXED", "x\"\x02"), line("MIXED", "~\"x\\\"\" + Chr(2)")},
      {text("CAFE", "caf\xc3\xa9"), line("CAFE", "\"caf\xc3\xa9\"")},
      // What the file cannot carry is said, not written.
      {text("GREEK", "\xce\xb1"),
       "; #GREEK is not written: its text holds a NUL or a character outside ISO-8859-1\r\n"},
      {text("NOT_UTF8", "caf\xe9"),
       "; #NOT_UTF8 is not written: its text holds a NUL or a character outside ISO-8859-1\r\n"},
      {text("NUL", std::string("a\0b", 3)),
       "; #NUL is not written: its text holds a NUL or a character outside ISO-8859-1\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(written({c.constant}), c.expected) << c.constant.name;
}

// Within one list, A and a clash because PureBasic ignores case, so both get a number. The second
// A, spelled exactly like the first, is dropped with its value 4.
TEST(ConstantText, NamesAreMadeDistinctAndNothingIsWrittenTwice) {
  EXPECT_EQ(written({integer("Data", 1), integer("A", 2), integer("a", 3), integer("A", 4),
                     integer("we-ird", 5)}),
            line("Data_", "1") + line("A2", "2") + line("a3", "3") + line("we_ird", "5"));

  // A name a header before wrote is not written again, in any case.
  std::string block;
  // Both calls must share this map, which is why written() does not serve here.
  std::unordered_map<std::string, std::string> names;
  ConstantText::append(block, {integer("Z_OK", 0)}, names);
  // z_ok is dropped although its value differs, not numbered as a clash inside one list would be.
  ConstantText::append(block, {integer("z_ok", 1), integer("Z_FINISH", 4)}, names);
  EXPECT_EQ(block, line("Z_OK", "0") + line("Z_FINISH", "4"));
}

// The block is built from bound functions alone, so each header needs one for its constants to be
// reached.
TEST(ConstantText, ConstantsStandUnderTheirHeadersHeading) {
  CDeclarations::Declarations zlib;
  zlib.header = "/usr/include/zlib.h";
  zlib.constants = {integer("Z_OK", 0), text("ZLIB_VERSION", "1.2.13")};
  zlib.functions["crc32"].declaration = "uLong crc32(uLong crc, const Bytef *buf, uInt len)";
  CDeclarations::Declarations other;
  other.header = "/usr/include/other.h";
  other.constants = {integer("Z_OK", 0), integer("OTHER", 1)};
  other.functions["f"].declaration = "void f(void)";
  // These entries point into zlib and other, which must outlive the call.
  std::vector<IncludeBlock::Bound> bound = {{&zlib, &zlib.functions["crc32"], "crc32"},
                                            {&other, &other.functions["f"], "f"}};
  // Headings follow the order of the bound list, not the alphabet. The second Z_OK is left out
  // under other.h, and one empty line closes the whole block.
  EXPECT_EQ(IncludeBlock::text(bound),
            "; From the C header /usr/include/zlib.h\r\n" + line("Z_OK", "0") +
                line("ZLIB_VERSION", "\"1.2.13\"") + "; From the C header /usr/include/other.h\r\n" +
                line("OTHER", "1") + "\r\n");
}

}  // namespace
