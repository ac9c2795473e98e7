#include "app/list/name_search.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <random>
#include <string>

namespace {

class NameSearchTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8")); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(NameSearchTest, FindsTheTypedTextAnywhereInTheNameIgnoringCase) {
  struct Case {
    const char* typed;
    const char* name;
    bool found;
  } const cases[] = {
      {"gtk_", "gtk_widget_show", true},  // start
      {"widget", "gtk_widget_show", true},
      {"_show", "gtk_widget_show", true},  // end
      {"GTK_Widget", "gtk_widget_show", true},
      {"contextcreate", "LLVMContextCreate", true},
      {"gtk_wx", "gtk_widget_show", false},
      {"show_all", "gtk_widget_show", false},  // runs past the end
      {"gtk_widget_show_", "gtk_widget_show", false},
      {"aab", "aaab", true},  // a false start one character early
      {"abcabd", "abcabcabd", true},
      {"", "gtk_init", true},
      {"", "", true},
      {"x", "", false},
      // Whole characters, not bytes, are compared, and each folds on its own:
      // "É" lower-cases to "é"; "İ" (two bytes) to "i" (one); the Kelvin sign
      // (three bytes) to "k".
      {"\xC3\x89", "caf\xC3\xA9_open", true},
      {"\xC3\xA9_O", "caf\xC3\xA9_open", true},
      {"e_open", "caf\xC3\xA9_open", false},
      {"sum\xC3\xA9_G", "r\xC3\xA9sum\xC3\xA9_get", true},
      {"init", "\xC4\xB0nit", true},
      {"\xC4\xB0NIT", "g_init", true},
      {"kel", "\xE2\x84\xAA" "elvin", true},
      // A byte outside UTF-8 matches itself only.
      {"\xE9", "caf\xE9_x", true},
      {"\xC3\xA9", "caf\xE9_x", false},
      {"\xEF\xBF\xBD", "caf\xE9_x", false},  // not even U+FFFD
      {"f\xE9_", "caf\xE9_x", true},
      // Long names are passed over many bytes at a time: matches at the
      // start, across block edges, in the last bytes, after other characters.
      {"ab", "abcdefghijklmnopqrstuvwx", true},
      {"PQ", "abcdefghijklmnopqrstuvwx", true},
      {"x", "abcdefghijklmnopqrstuvwx", true},
      {"wx", "abcdefghijklmnopqrstuvwx", true},
      {"xa", "abcdefghijklmnopqrstuvwx", false},
      {"xy", "aaaaaaaaaaaaaaaxyaaaaaaaaaaaaaaaaa", true},
      {"p", "aaaaaaaaaaaaaaap", true},   // 16 bytes
      {"pq", "aaaaaaaaaaaaaaapq", true},  // 17 bytes
      {"ex", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeex", true},
      {"ex", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", false},
      {"\xC3\xA9", "abcdefghijklmnopqrst\xC3\x89uvwxy", true},
      {"k", "abcdefghijlmnopqrstuvw\xE2\x84\xAA", true},
      {"\xA9", "aaaaaaaaaaaaaaaaaaaaaaaa\xC3\xA9" "aaaa", false},  // not inside a character
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameSearch(c.typed).foundIn(c.name), c.found)
        << "\"" << c.typed << "\" in \"" << c.name << "\"";
}

// The plain reading of the rule: both texts decoded, lower-cased character
// by character, then searched. Bytes that do not decode stay apart from
// every character.
std::u32string lowered(const std::string& text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) {
    wchar_t c = 0;
    std::mbstate_t state{};
    std::size_t length = std::mbrtowc(&c, text.data() + pos, text.size() - pos, &state);
    if (length == 0 || length > text.size() - pos) {
      out += char32_t(0x110000 + static_cast<unsigned char>(text[pos]));
      ++pos;
    } else {
      out += char32_t(std::towlower(static_cast<wint_t>(c)));
      pos += length;
    }
  }
  return out;
}

TEST_F(NameSearchTest, AgreesWithThePlainReadingOnGeneratedNames) {
  const char* const pieces[] = {"a", "A", "b", "_", "\xC3\xA9", "\xC3\x89", "\xE9", "x"};
  std::mt19937 random(14);
  auto text = [&](int longest) {
    std::string out;
    for (int n = std::uniform_int_distribution<int>(0, longest)(random); n > 0; --n)
      out += pieces[std::uniform_int_distribution<int>(0, 7)(random)];
    return out;
  };
  int found = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string name = text(40);
    std::string typed = text(3);
    bool expected = lowered(name).find(lowered(typed)) != std::u32string::npos;
    ASSERT_EQ(NameSearch(typed).foundIn(name), expected)
        << "\"" << typed << "\" in \"" << name << "\"";
    found += expected;
  }
  EXPECT_GT(found, 300) << "the generated cases hold matches and misses alike";
  EXPECT_LT(found, 2700);
}

// One search serves many names: nothing of one test carries into the next.
TEST_F(NameSearchTest, OneSearchAnswersForEveryName) {
  NameSearch search("Widget");
  EXPECT_EQ(search.typed(), "Widget");
  EXPECT_TRUE(search.foundIn("gtk_widget_show"));
  EXPECT_FALSE(search.foundIn("gtk_init"));
  EXPECT_TRUE(search.foundIn("WIDGET"));
  EXPECT_FALSE(search.foundIn("widge"));
}

// Lower-casing is the locale's: in the C locale only ASCII letters fold.
TEST_F(NameSearchTest, LowerCasingFollowsTheLocale) {
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
  EXPECT_FALSE(NameSearch("\xC3\x89").foundIn("caf\xC3\xA9"));
  EXPECT_TRUE(NameSearch("\xC3\xA9").foundIn("caf\xC3\xA9"));
  EXPECT_TRUE(NameSearch("CAF").foundIn("caf\xC3\xA9"));
}

}  // namespace
