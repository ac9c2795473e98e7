// The value of a macro, as the evaluator gives it, against what the system's
// C compiler gives for the same definitions: a C file is made of the table,
// compiled and run, and every value it prints compared. The cases that are no
// constant are told so without the compiler (several do not compile).
#include "cheader/macro_value.hpp"

#include "support/files.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CDeclarations::Constant;
using MacroValue::IntegerType;

// The lines every case is read after: typedefs and an enum the casts and
// names use, and macros the cases build on.
constexpr const char* kPrelude = R"(typedef unsigned int my_uint;
typedef signed char my_schar;
typedef my_uint my_uint2;
typedef void* my_pointer;
typedef double my_double;
enum { E_FIVE = 5, E_MINUS = -3 };
#define B 4
#define U64(v) (v##UL)
#define PLUS1(x) ((x) + 1)
#define TWICE(x) PLUS1(x) + PLUS1(x)
#define S(x) #x
#define STR(x) S(x)
#define CAT(a, b) a##b
#define FIRST(a, ...) a
#define LOOP_A LOOP_B
#define LOOP_B LOOP_A
#define SELF (SELF + 1)
#define EMPTY
#define FN(x) x
)";

// A unit of the prelude and the case's own "#define" lines.
class TextUnit : public MacroValue::Unit {
 public:
  // Reads one "#define" line into a Macro and stores it under its name, where a later line for the
  // same name replaces an earlier one. The line must begin with exactly "#define ", since that
  // many characters are cut off without a look at them.
  void define(const std::string& line) {
    std::string rest = line.substr(std::string("#define ").size());
    // The name ends at the first blank or parenthesis. For "#define PLUS1(x) ((x) + 1)" that is
    // position 5, and the body starts as "(x) ((x) + 1)"; for a bare "#define X" nothing is found,
    // so the whole rest is the name and the body is empty.
    std::size_t nameEnd = rest.find_first_of(" (");
    std::string name = rest.substr(0, nameEnd);
    MacroValue::Macro macro;
    std::string body = nameEnd == std::string::npos ? "" : rest.substr(nameEnd);
    // Only a parenthesis right after the name opens a parameter list. In "#define X (-1LL)" the
    // body still starts with the blank, so the macro stays object-like.
    if (!body.empty() && body[0] == '(') {
      macro.functionLike = true;
      std::size_t close = body.find(')');
      std::stringstream list(body.substr(1, close - 1));
      for (std::string parameter; std::getline(list, parameter, ',');) {
        // Splitting "a, b" at the comma leaves " b", so leading blanks go before the name is
        // looked at. A piece of blanks alone becomes empty and is not stored as a parameter.
        parameter.erase(0, parameter.find_first_not_of(' '));
        if (parameter == "...") {
          macro.variadic = true;
          parameter = "__VA_ARGS__";
        }
        if (!parameter.empty()) macro.parameters.push_back(parameter);
      }
      body = body.substr(close + 1);
    }
    auto tokens = MacroValue::tokens(body);
    // A failed ASSERT leaves only this function, which must return void for it, and the macro is
    // not stored. The entries of kNotConstants have to split into tokens as well: it is the
    // evaluation that must refuse them.
    ASSERT_TRUE(tokens) << line;
    macro.body = *tokens;
    // The blank that parts the name from the body does not belong to the body, so the first token
    // must not claim one before it.
    if (!macro.body.empty()) macro.body[0].spaceBefore = false;
    macros_[name] = macro;
  }
  // The pointer leads into the map's own node, so it stays valid while other macros are added, but
  // no longer than this unit lives. An undefined name such as UNKNOWN gives null.
  const MacroValue::Macro* macro(std::string_view name) override {
    auto found = macros_.find(std::string(name));
    return found == macros_.end() ? nullptr : &found->second;
  }
  // unitWith passes over the enum and typedef lines of kPrelude, so their meaning is repeated by
  // hand here and in integerTypedef and must be changed together with that text. E_MINUS is held
  // as the 64 bits of -3, and its type Int tells that they are signed.
  std::optional<MacroValue::Integer> enumerator(std::string_view name) override {
    if (name == "E_FIVE") return MacroValue::Integer{5, IntegerType::Int};
    if (name == "E_MINUS") return MacroValue::Integer{std::uint64_t(-3), IntegerType::Int};
    return std::nullopt;
  }
  // my_uint2 is answered with the integer type at the end of its chain of typedefs. my_pointer and
  // my_double are no integer types and give nothing, which is why casts to them stand in
  // kNotConstants.
  std::optional<IntegerType> integerTypedef(std::string_view name) override {
    if (name == "my_uint" || name == "my_uint2") return IntegerType::UnsignedInt;
    if (name == "my_schar") return IntegerType::SignedChar;
    return std::nullopt;
  }

 private:
  std::map<std::string, MacroValue::Macro> macros_;
};

// The prelude's macros and the given lines end up in one unit. Their order matters only when a
// name is defined twice, because bodies are stored unexpanded.
TextUnit unitWith(const std::string& lines) {
  TextUnit unit;
  std::stringstream all(std::string(kPrelude) + lines);
  for (std::string line; std::getline(all, line);)
    if (line.starts_with("#define ")) unit.define(line);
  return unit;
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value, hence the
// separate check for null. If X was not stored, the failure is already recorded, so the empty
// result cannot let WhatIsNoConstantHasNoValue pass.
std::optional<Constant> valueOf(const std::string& definition) {
  TextUnit unit = unitWith(definition + "\n");
  const MacroValue::Macro* macro = unit.macro("X");
  EXPECT_TRUE(macro) << definition;
  return macro ? MacroValue::evaluate("X", *macro, unit) : std::nullopt;
}

// Each defines X; all are constants to a C compiler.
const char* const kConstants[] = {
    // Integer literals: their types by value, base and suffix.
    "#define X 0", "#define X -1", "#define X 2147483647", "#define X 2147483648",
    "#define X 0x7fffffff", "#define X 0x80000000", "#define X 0xFFFFFFFF",
    "#define X 0x100000000", "#define X 0xffffffffffffffff", "#define X 18446744073709551615U",
    "#define X 9223372036854775807", "#define X 017", "#define X 0b101", "#define X 10u",
    "#define X 10LU", "#define X 10ll", "#define X 0x10ULL", "#define X 0777777777777777777777",
    "#define X 4294967295", "#define X 040000000000",
    // Unsigned wrap and the usual arithmetic conversions.
    "#define X ~0U", "#define X -1U", "#define X ~0", "#define X -1L", "#define X ~0UL",
    "#define X (-1LL)", "#define X (-1 < 0U)", "#define X (-1 < 0)", "#define X (-1L < 0U)",
    "#define X (-1 < 0UL)", "#define X (-1LL < 0UL)", "#define X 4294967295U * 2",
    "#define X 0U - 1", "#define X (1 ? 2 : 3U)", "#define X (0 ? -1 : 1U)",
    "#define X (1 ? -1 : 0UL)", "#define X -2147483647 - 1", "#define X 5 - 10u",
    "#define X -9223372036854775807L - 1",
    // Shifts.
    "#define X 1ULL << 63", "#define X (1 << 31)", "#define X (1U << 31)", "#define X (-8 >> 1)",
    "#define X (0xF0 >> 4 | 1)", "#define X (1L << 40)", "#define X 0x80000000 >> 31",
    // The other operators.
    "#define X 7 / 2", "#define X -7 / 2", "#define X -7 % 3", "#define X 7 % -3", "#define X !5",
    "#define X !0", "#define X 3 && 0", "#define X 0 || 2", "#define X 5 == 5", "#define X 6 ^ 3",
    "#define X 6 & 3", "#define X 1 + 2 * 3 - 4", "#define X (1 + 2) * 3", "#define X 2 >= 3",
    "#define X 1 ? 0 ? 5 : 6 : 7", "#define X -(-5)", "#define X +3", "#define X ~E_MINUS",
    // Character literals: plain char is signed.
    "#define X 'a'", "#define X '\\n'", "#define X '\\377'", "#define X '\\x41'", "#define X '\\''",
    "#define X '\\0'", "#define X '\"'", "#define X '\\x80' + 0U",
    // Casts by type words and typedefs.
    "#define X (unsigned char)300", "#define X (signed char)200", "#define X (char)-1",
    "#define X (short)70000", "#define X (unsigned short)-1", "#define X (unsigned)-1",
    "#define X (long)-1", "#define X (unsigned long long)-1", "#define X (_Bool)5",
    "#define X (int)3000000000U", "#define X (my_uint)-1", "#define X (my_uint2)-2",
    "#define X (my_schar)255", "#define X (const unsigned int)5", "#define X (long int)1",
    "#define X (unsigned char)-1 + 0U", "#define X ((long long)1 << 62)",
    // Enumerators and macros by name, function-like ones and their operators.
    "#define X (E_FIVE + 1)", "#define X E_MINUS * 2", "#define X (B * B + 1)",
    "#define X U64(0xffffffffffffffff)", "#define X PLUS1(B)", "#define X TWICE(2)",
    "#define X CAT(0x, 10)", "#define X CAT(B, )", "#define X FIRST(7, 8, 9)",
    "#define X FN(B)", "#define X EMPTY 5 EMPTY", "#define X PLUS1(PLUS1(1))",
    // Floats.
    "#define X 1.5", "#define X -2.5e-3", "#define X 0.1f", "#define X 0x1.8p3", "#define X 1e308",
    "#define X (-(3.25))", "#define X .5", "#define X 1.", "#define X 0.1", "#define X 5e-324",
    "#define X 3.4028234663852886e38f",
    // Strings: escapes resolved, adjacent ones joined, made by #.
    "#define X \"1.2.13\"", "#define X \"a\\tb\\\"c\\\\\"", "#define X \"ab\" \"cd\"",
    "#define X \"\\x41\\101\\n\"", "#define X (\"x\")", "#define X \"\"", "#define X S(hello  world)",
    "#define X STR(B)", "#define X S(\"q\\n\")", "#define X \"caf\\303\\251\"",
    "#define X \"\\1\\177\\x1b\"", "#define X \"so\" STR(B)",
};

// Each defines X; none is a constant the evaluator may be sure of.
const char* const kNotConstants[] = {
    "#define X sizeof(int)", "#define X (void*)0", "#define X ((char*)0)", "#define X (my_pointer)-1",
    "#define X (my_double)1", "#define X 1 / 0", "#define X 1 % 0", "#define X 2147483647 + 1",
    "#define X -(-9223372036854775807L - 1)", "#define X 0x7fffffff * 2", "#define X 1 << 32",
    "#define X 1 << -1", "#define X 1ULL << 64", "#define X (-2147483647 - 1) / -1",
    "#define X (-2147483647 - 1) % -1", "#define X UNKNOWN", "#define X PLUS1", "#define X (1, 2)",
    "#define X (float)1", "#define X \"a\" + 1", "#define X L\"wide\"", "#define X u8\"x\"",
    "#define X 'ab'", "#define X L'a'", "#define X \"\\q\"", "#define X \"\\u00e9\"",
    "#define X \"\\x100\"", "#define X 1.0L", "#define X 1e999", "#define X 1.5 + 1",
    "#define X !1.5", "#define X (int)1.5", "#define X 18446744073709551616",
    "#define X 9223372036854775808", "#define X 08", "#define X 1lL", "#define X 1uu",
    "#define X 5i", "#define X LOOP_A", "#define X SELF", "#define X EMPTY", "#define X",
    "#define X __FILE__", "#define X __LINE__", "#define X PLUS1(1", "#define X PLUS1(1, 2)",
    "#define X 1 ? 2", "#define X (1", "#define X 1)", "#define X 1 2", "#define X CAT(+, /)",
    "#define X (unsigned float)1", "#define X (signed unsigned)1", "#define X (short long)1",
    "#define X (int int)1", "#define X (long long long)1", "#define X (my_uint int)1",
    "#define X \"a\" 'b'", "#define X -\"a\"", "#define X 1 ? 1.5 : 2",
};

// Some of these, like sizeof(int) or 1.5 + 1, are fine for a compiler; the evaluator must still
// decline them. EXPECT lets the loop go on, so one run names every definition that wrongly got a
// value.
TEST(MacroValue, WhatIsNoConstantHasNoValue) {
  for (const char* definition : kNotConstants) {
    std::optional<Constant> value = valueOf(definition);
    EXPECT_FALSE(value) << definition << " gave " << (value ? value->integer : 0);
  }
}

// The C program's line for case `i`: its kind, and its value's 64 bits and
// signedness, its double in hexadecimal, or its bytes in hexadecimal.
std::string printer(std::size_t i, const Constant& value) {
  std::string n = "C";
  n += std::to_string(i);
  // The letter comes from the compiler and not from `value`, so a kind the evaluator got wrong
  // shows as a different line. A string literal decays to char*, and float and double share 'r'
  // because Constant has one kind for both.
  std::string kind = "_Generic((" + n + "), char*: 't', float: 'r', double: 'r', default: 'i')";
  switch (value.kind) {
    case Constant::Kind::Integer:
      // The cast shows -1 as 18446744073709551615, the same 64 bits expectedLine prints.
      // Converting -1 to the type gives something above 0 only if the type is unsigned. Adding 0
      // promotes first, so (unsigned char)300 is told as "i 44 0", a signed int.
      return "  printf(\"%c %llu %d\\n\", " + kind + ", (unsigned long long)(" + n +
             "), (__typeof__((" + n + ") + 0))-1 > 0);\n";
    case Constant::Kind::Real:
      // %a writes the exact binary value, so no rounding in decimal can hide a difference: 0.1f
      // widened to double gives 0x1.99999ap-4, while 0.1 gives 0x1.999999999999ap-4.
      return "  printf(\"%c %a\\n\", " + kind + ", (double)(" + n + "));\n";
    case Constant::Kind::Text:
      // sizeof counts the terminating zero, so the loop stops one byte earlier and prints nothing
      // after "t " for an empty string. Without the cast to unsigned char a byte like \303 would
      // be sign-extended and print as ffffffc3.
      return "  printf(\"%c \", " + kind + "); for (size_t k = 0; k + 1 < sizeof(" + n +
             "); ++k) printf(\"%02x\", (unsigned char)(" + n + ")[k]); printf(\"\\n\");\n";
  }
  return {};
}

// Has to give, character for character, what the C program prints through printer for the same
// value; a change to one format needs the same change in the other.
std::string expectedLine(const Constant& value) {
  char line[256];
  switch (value.kind) {
    case Constant::Kind::Integer:
      std::snprintf(line, sizeof line, "i %llu %d", static_cast<unsigned long long>(value.integer),
                    value.isUnsigned ? 1 : 0);
      return line;
    case Constant::Kind::Real: std::snprintf(line, sizeof line, "r %a", value.real); return line;
    case Constant::Kind::Text: {
      std::string hex = "t ";
      // The digits are added byte by byte, so the fixed buffer does not limit the text's length.
      // "caf\303\251" becomes "t 636166c3a9".
      for (unsigned char c : value.text) {
        std::snprintf(line, sizeof line, "%02x", c);
        hex += line;
      }
      return hex;
    }
  }
  return {};
}

// The lines `command` prints, or nothing when it fails.
std::vector<std::string> outputOf(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  // A program that crashes or returns non-zero halfway loses the lines it did print, so the
  // caller's comparison of sizes fails instead of trusting a part of the output.
  if (pclose(pipe) != 0) lines.clear();
  return lines;
}

TEST(MacroValue, EveryConstantIsWhatTheCompilerGives) {
  if (std::system("command -v cc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  testfiles::TempFolder folder("macro-value");
  ASSERT_FALSE(folder.path().empty());
  std::string program = "#include <stdio.h>\n#include <stddef.h>\n";
  program += kPrelude;
  std::string body;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(kConstants); ++i) {
    std::optional<Constant> value = valueOf(kConstants[i]);
    // The value is dereferenced below, so the test must stop here when there is none.
    ASSERT_TRUE(value) << kConstants[i];
    std::string definition = kConstants[i];
    // "#define X" is 9 characters long, so what follows the name is kept with its blank: "#define
    // X -1" at index 1 becomes "#define C1 -1". This needs every entry to define exactly X; the
    // numbered names let all cases stand in one program.
    program += "#define C" + std::to_string(i) + definition.substr(9) + "\n";
    body += printer(i, *value);
    expected.push_back(expectedLine(*value));
  }
  program += "int main(void) {\n" + body + "  return 0;\n}\n";
  testfiles::writeFile(folder.path() / "values.c", program);
  std::string built = (folder.path() / "values").string();
  // -w silences the warnings that cases such as (1 << 31) would raise, and the GNU dialect accepts
  // __typeof__ and 0b101. The quotes keep a path with blanks in one piece.
  std::string compile = "cc -std=gnu17 -w -o '" + built + "' '" + (folder.path() / "values.c").string() + "'";
  ASSERT_EQ(std::system(compile.c_str()), 0) << program;
  std::vector<std::string> printed = outputOf("'" + built + "'");
  // Lines are matched to cases by position alone, so the counts must agree before printed[i] may
  // be read.
  ASSERT_EQ(printed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(expected[i], printed[i]) << kConstants[i];
}

}  // namespace
