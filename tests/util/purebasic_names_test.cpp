#include "util/purebasic_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

struct Case {
  std::string_view name;
  bool keyword;
};

TEST(PureBasicNames, EveryCaseOfAKeywordAndNothingElse) {
  const Case cases[] = {
      // Keywords in every case, the first, the last and the longest among them.
      {"read", true}, {"Read", true}, {"READ", true}, {"SeLeCt", true}, {"data", true},
      {"align", true}, {"xor", true}, {"XOr", true}, {"CompilerEndSelect", true},
      {"macroexpandedcount", true}, {"XIncludeFile", true},
      // Names that hold, begin or end like a keyword, or are command names.
      {"", false}, {"rea", false}, {"reads", false}, {"read_", false}, {"_read", false},
      {"select2", false}, {"readelf", false}, {"len", false}, {"str", false}, {"Endif ", false},
      {"macroexpandedcounts", false}, {"a", false}, {"zzz", false}, {"\xc3\xa9nd", false},
      {std::string_view("end\0", 4), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PureBasicNames::isKeyword(c.name), c.keyword) << c.name;
    // The suffix follows the keyword rule exactly: "_" for a keyword, else nothing.
    EXPECT_EQ(PureBasicNames::keywordSuffix(c.name), c.keyword ? "_" : "") << c.name;
  }
}

// Only A-Z is folded: the bytes beside it in ASCII ("@", "[") and beside
// a-z ("`", "{") stay, and so does every byte of a multi-byte character.
TEST(PureBasicNames, FoldsOnlyAsciiCapitals) {
  const struct {
    std::string_view name;
    std::string_view folded;
  } cases[] = {
      {"", ""},
      {"ReAd", "read"},
      {"AZ_az_09", "az_az_09"},
      {"@[`{", "@[`{"},
      {"\xC3\x84" "Bc", "\xC3\x84" "bc"},  // Äbc: Ä is no ASCII capital
      {"A\0B"sv, "a\0b"sv},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PureBasicNames::folded(c.name), c.folded) << testing::PrintToString(c.name);
}

// A text is a name exactly when making it a name leaves it as it is; the
// bytes around each range of the alphabet are outside it.
TEST(PureBasicNames, TellsANameByItsBytes) {
  const struct {
    std::string_view text;
    bool name;
  } cases[] = {
      {"", true},       {"a", true},      {"Z", true},    {"_", true},
      {"0x1F", true},   {"Valid_09", true}, {"a-b", false}, {"foo.cold", false},
      {"@", false},     {"[", false},     {"`", false},   {"{", false},
      {"/", false},     {":", false},     {"caf\xC3\xA9", false},
      {"a\0b"sv, false}, {"\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(PureBasicNames::isName(c.text), c.name);
    const std::string made = PureBasicNames::identifier(c.text);
    EXPECT_TRUE(PureBasicNames::isName(made));
    EXPECT_EQ(made == c.text, c.name);
  }
}

TEST(PureBasicNames, TakesTheLibraryFileNameFromAPath) {
  const struct {
    std::string_view path;
    std::string_view file;
  } cases[] = {
      {"/usr/lib/libz.so.1", "libz.so.1"},
      {"libz.so.1", "libz.so.1"},             // no "/" at all
      {"/usr/lib/", ""},
      {"", ""},
      {"\"/usr/lib/libz.so", "libz.so"},      // a leading quote is skipped
      {"\"libz.so.1", "libz.so.1"},
      {"\"", ""},
      {"/usr/lib/li\"bz.so", "li"},           // the name ends at a quote
      {"/usr/lib/\"libz.so", ""},
      {"/opt/a\"b/libq.so.2", "libq.so.2"},   // quotes in other components do not count
      {"/opt/caf\xC3\xA9/l\xC3\xA9 x.so", "l\xC3\xA9 x.so"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PureBasicNames::libraryFileName(c.path), c.file) << c.path;
}

}  // namespace
