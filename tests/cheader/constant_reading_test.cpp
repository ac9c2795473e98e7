// The constants the header reader finds in real headers and in a fixture of
// the hard cases: the library's own macros and no others, and every value as
// a C program compiled against the same header prints it (the program is
// made from the reading, built with the system's C compiler and run).
#include "cheader/reader_answer.hpp"

#include "support/files.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CDeclarations::Constant;

// The build must define the macro as the path of the fixture folder. The header to read is in its
// lib, inc is an ordinary include folder, and outside is passed with -isystem, so the OUTSIDE_
// names are expected to be left out of the reading.
const std::string kFixture = TOLVANE_CONSTANTS_FIXTURE;

// The standard output of `command`, and whether it ended well.
std::pair<std::string, bool> run(const std::string& command) {
  // Only standard output is collected. What the command writes to standard error goes wherever the
  // test's own goes, unless the command redirects it.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {out, false};
  char buffer[65536];
  // Each block is appended with its length, so NUL bytes in the output are kept rather than ending
  // the text.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose waits for the shell and gives its wait status. It is zero only for a normal exit with
  // code 0, so a nonzero exit and a death by signal both count as failure.
  return {out, pclose(pipe) == 0};
}

// Each word gets a leading space and single quotes, so the result can be appended straight to a
// command: {"-Ia", "-Ib"} gives " '-Ia' '-Ib'", and an empty list gives nothing. A word must not
// hold a single quote itself.
std::string quotedWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += " '" + word + "'";
  return line;
}

// The cases below fill this by position, so the order of the fields matters. The label becomes
// part of the test's name and must therefore be unique and made of letters, digits or underscores.
struct HeaderCase {
  const char* label;
  std::string header;
  const char* package;  // whose --cflags are given, or null
  // Given both to the reader and to the C compiler, so that the two see the header under the same
  // conditions.
  std::vector<std::string> flags;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// Lets googletest show the label when it prints the parameter. It has to stay in the namespace of
// HeaderCase to be found.
std::ostream& operator<<(std::ostream& out, const HeaderCase& c) { return out << c.label; }

// The C program's line for `constant`, as expectedLine writes it.
std::string printer(const Constant& constant) {
  const std::string& n = constant.name;
  // The compiler itself picks the letter from the type of the expression, so a constant read as
  // the wrong kind gives a differing line even where its value would print alike.
  std::string kind = "_Generic((" + n + "), char*: 't', const char*: 't', float: 'r', double: 'r', default: 'i')";
  switch (constant.kind) {
    case Constant::Kind::Integer:
      // The cast prints every integer as 64 bits, so -1 comes out as 18446744073709551615. The
      // last field tells the sign apart: adding 0 promotes the type as arithmetic would, and -1
      // converted to it is above 0 only if it is unsigned, giving 1, else 0.
      return "  printf(\"%s %c %llu %d\\n\", \"" + n + "\", " + kind + ", (unsigned long long)(" + n +
             "), (__typeof__((" + n + ") + 0))-1 > 0);\n";
    case Constant::Kind::Real:
      // The hexadecimal form is exact, so no rounding in the printing can hide a difference.
      return "  printf(\"%s %c %a\\n\", \"" + n + "\", " + kind + ", (double)(" + n + "));\n";
    case Constant::Kind::Text:
      // Going by sizeof instead of stopping at a NUL prints NULs inside the text too; k + 1 leaves
      // out the terminator. The unsigned cast keeps a byte such as 0xe9 from being printed as
      // ffffffe9.
      return "  printf(\"%s %c \", \"" + n + "\", " + kind + "); for (size_t k = 0; k + 1 < sizeof(" + n +
             "); ++k) printf(\"%02x\", (unsigned char)(" + n + ")[k]); printf(\"\\n\");\n";
  }
  return {};
}

// Must match the format in printer character for character: name, kind letter, value. An int
// constant X of -1 gives "X i 18446744073709551615 0" on both sides.
std::string expectedLine(const Constant& constant) {
  char part[64];
  std::string line = constant.name;
  switch (constant.kind) {
    case Constant::Kind::Integer:
      std::snprintf(part, sizeof part, " i %llu %d", static_cast<unsigned long long>(constant.integer),
                    constant.isUnsigned ? 1 : 0);
      return line + part;
    case Constant::Kind::Real: std::snprintf(part, sizeof part, " r %a", constant.real); return line + part;
    case Constant::Kind::Text:
      // The space after the letter is written even for an empty text, as the C program does.
      line += " t ";
      for (unsigned char c : constant.text) {
        std::snprintf(part, sizeof part, "%02x", c);
        line += part;
      }
      return line;
  }
  return line;
}

class ConstantReading : public testing::TestWithParam<HeaderCase> {};

// The names are checked first, then the values, by compiling a program that prints them. Headers
// and tools that are not there skip the test instead of failing it.
TEST_P(ConstantReading, TheLibrarysOwnConstantsAsTheCompilerGivesThem) {
  const HeaderCase& c = GetParam();
  if (!std::filesystem::exists(c.header)) GTEST_SKIP() << c.header << " is not installed";
  std::vector<std::string> flags = c.flags;
  if (c.package) {
    auto [cflags, found] = run(std::string("pkg-config --cflags ") + c.package + " 2>/dev/null");
    if (!found) GTEST_SKIP() << c.package << " is not known to pkg-config";
    std::istringstream words(cflags);
    // Splitting at white space is enough for the flags, and a package that needs none adds none.
    for (std::string word; words >> word;) flags.push_back(word);
  }
  auto [answer, answered] = run("'" TOLVANE_HEADER_READER "' '" + c.header + "'" + quotedWords(flags));
  ASSERT_TRUE(answered);
  std::optional<CDeclarations::Reading> reading = ReaderAnswer::decode(answer);
  ASSERT_TRUE(reading);
  const std::vector<Constant>& constants = reading->declarations.constants;

  std::map<std::string, const Constant*> byName;
  // The pointers lead into the vector held by reading, which must stay alive and unchanged while
  // the map is used.
  for (const Constant& constant : constants) byName[constant.name] = &constant;
  for (const std::string& name : c.present) EXPECT_TRUE(byName.contains(name)) << name;
  for (const std::string& name : c.absent) EXPECT_FALSE(byName.contains(name)) << name;

  // The names have been checked by now, so a machine without a compiler still tests that half.
  if (std::system("command -v cc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  testfiles::TempFolder folder("constant-reading");
  ASSERT_FALSE(folder.path().empty());
  // The header comes before the standard ones, so nothing they define can affect how it is read.
  std::string program = "#include \"" + c.header + "\"\n#include <stdio.h>\n#include <stddef.h>\n";
  program += "int main(void) {\n";
  std::string expected;
  // Program and expectation grow in the same loop, because the lines are later compared by
  // position.
  for (const Constant& constant : constants) {
    program += printer(constant);
    expected += expectedLine(constant) + "\n";
  }
  program += "  return 0;\n}\n";
  std::string source = (folder.path() / "values.c").string();
  std::string built = (folder.path() / "values").string();
  testfiles::writeFile(source, program);
  // The header's own folder too, as the reader gives it.
  std::string folderFlag = "-I" + std::filesystem::path(c.header).parent_path().string();
  // Warnings are silenced since real headers may cause them. No library is linked, as only the
  // values of constants are used.
  std::string compile = "cc -std=gnu17 -w -o '" + built + "' '" + source + "' '" + folderFlag + "'" +
                        quotedWords(flags);
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  auto [printed, ran] = run("'" + built + "'");
  ASSERT_TRUE(ran);
  // Line by line, so that a difference names its constant.
  std::istringstream want(expected), got(printed);
  for (std::string a, b; std::getline(want, a);) {
    // A missing line ends the test, since there is nothing left to compare; a wrong one is noted
    // and the comparison goes on.
    ASSERT_TRUE(std::getline(got, b)) << a;
    EXPECT_EQ(a, b);
  }
}

// The absent names are of two sorts: those of other headers, such as INT_MAX and EOF, and the
// library's own that are not plain constants, such as SQLITE_TRANSIENT, a cast to a function
// pointer.
INSTANTIATE_TEST_SUITE_P(
    Headers, ConstantReading,
    testing::Values(
        HeaderCase{"fixture",
                   kFixture + "/lib/consts.h",
                   nullptr,
                   {"-I" + kFixture + "/inc", "-isystem", kFixture + "/outside"},
                   {"CONSTS_MORE", "CONSTS_MORE_TEXT", "CONSTS_BELOW", "CONSTS_EXTRA",
                    "CONSTS_MAX_U64", "CONSTS_TOP_BIT", "CONSTS_MIN_64", "CONSTS_ALL_BITS",
                    "CONSTS_MINUS_ONE_U", "CONSTS_BYTE", "CONSTS_MODES", "CONSTS_BIG_MODE",
                    "CONSTS_INT_MAX_TOO", "CONSTS_SIZE_LIMIT", "CONSTS_NESTED", "CONSTS_CHAR",
                    "CONSTS_HIGH_CHAR", "CONSTS_PI", "CONSTS_FLOAT", "CONSTS_TINY", "CONSTS_VERSION",
                    "CONSTS_ESCAPES", "CONSTS_JOINED", "CONSTS_LATIN", "CONSTS_GREEK",
                    "CONSTS_STRINGIZED", "CONSTS_SPLIT", "CONSTS_CASE", "consts_case",
                    "CONSTS_REDEFINED"},
                   {"OUTSIDE_VALUE", "OUTSIDE_QUOTED", "CONSTS_TRANSIENT", "CONSTS_SIZEOF",
                    "CONSTS_CALL", "CONSTS_BY_ZERO", "CONSTS_OVERFLOW", "CONSTS_UNKNOWN",
                    "CONSTS_EMPTY", "CONSTS_FUNCTION_LIKE", "CONSTS_THIRD", "CONSTS_H", "INT_MAX",
                    "SIZE_MAX", "CONSTS_U64"}},
        HeaderCase{"zlib",
                   "/usr/include/zlib.h",
                   nullptr,
                   {},
                   {"Z_OK", "Z_FINISH", "Z_DEFAULT_COMPRESSION", "ZLIB_VERSION", "ZLIB_VERNUM",
                    "Z_NULL", "MAX_WBITS"},
                   {"EOF", "INT_MAX", "NULL", "SEEK_SET", "_STDDEF_H", "ZEXTERN", "OF"}},
        HeaderCase{"glib",
                   "/usr/include/glib-2.0/glib.h",
                   "glib-2.0",
                   {},
                   {"G_MAXUINT64", "G_MININT64", "G_MAXINT64", "G_MAXUINT", "G_MAXINT", "G_MINSHORT",
                    "G_PI", "G_MAXDOUBLE", "GLIB_MAJOR_VERSION", "G_GUINT64_FORMAT", "G_DIR_SEPARATOR_S"},
                   {"INT_MAX", "EOF", "NULL", "G_GUINT64_CONSTANT"}},
        HeaderCase{"sqlite3",
                   "/usr/include/sqlite3.h",
                   nullptr,
                   {},
                   {"SQLITE_OK", "SQLITE_ROW", "SQLITE_DONE", "SQLITE_VERSION", "SQLITE_VERSION_NUMBER",
                    "SQLITE_IOERR_READ"},
                   {"SQLITE_TRANSIENT", "SQLITE_STATIC", "EOF"}},
        HeaderCase{"gtk",
                   "/usr/include/gtk-2.0/gtk/gtk.h",
                   "gtk+-2.0",
                   {},
                   {"GTK_MAJOR_VERSION", "GDK_CURRENT_TIME", "G_MAXUINT64", "PANGO_SCALE"},
                   {"INT_MAX", "EOF", "GTK_TYPE_WIDGET"}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// A reading asked for some functions alone, as a fill asks, walks the same
// unit: it has every constant of the whole reading, defined before the
// function or after it, in its own files or in those it includes.
TEST(ConstantReadingOfSomeFunctions, HasEveryConstantOfTheWholeReading) {
  const std::string command = "'" TOLVANE_HEADER_READER "' --wanted '" + kFixture + "/lib/consts.h'" +
                              quotedWords({"-I" + kFixture + "/inc", "-isystem", kFixture + "/outside"});
  // An empty list of names asks for the whole reading. The redirection also keeps the reader from
  // waiting on the test's own standard input.
  auto [whole, wholeRead] = run(command + " </dev/null");
  // The doubled backslash leaves \n for the shell's printf to turn into the newline. A pipeline
  // ends with the status of its last command, so someRead speaks for the reader.
  auto [some, someRead] = run("printf 'consts_function\\n' | " + command);
  ASSERT_TRUE(wholeRead && someRead);
  std::optional<CDeclarations::Reading> all = ReaderAnswer::decode(whole);
  std::optional<CDeclarations::Reading> one = ReaderAnswer::decode(some);
  ASSERT_TRUE(all && one);
  EXPECT_EQ(one->functions.size(), 1u);
  EXPECT_TRUE(one->functions.contains("consts_function"));
  // Without this, two empty lists would pass as equal below.
  EXPECT_GT(all->declarations.constants.size(), 20u);
  EXPECT_EQ(one->declarations.constants, all->declarations.constants);
}

}  // namespace
