#include "app/list/name_search.hpp"
#include "import/symbol_listing.hpp"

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

// --- The search over the rows ----------------------------------------------------

// Rows named as the list shows them: a default-versioned symbol under its
// base name, as the import lists it.
std::vector<FunctionRow> rowsNamed(const std::vector<std::string>& names) {
  std::vector<FunctionRow> rows;
  for (const auto& name : names) rows.push_back({false, name, "", "Long"});
  return rows;
}

std::string shownName(const char* symbol) {
  return std::string(SymbolListing::decideRecord("FUNC", "11", symbol).value());
}

class RowSearchTest : public NameSearchTest {
 protected:
  const std::vector<FunctionRow> rows_ = rowsNamed({
      "gtk_main_iteration",      // 0
      "g_string_free_to_bytes",  // 1
      "gtk_main",                // 2
      "xgtk_main_quit",          // 3
      "GTK_MAIN",                // 4
      shownName("tve_resize@@TVE_2"),  // 5: shown as tve_resize
      "g_free",                  // 6
      "gtk_main_quit",           // 7
  });
};

TEST_F(RowSearchTest, TheBestRowIsAnEqualNameThenAPrefixThenAnyThatHoldsTheText) {
  struct Case {
    const char* what;
    const char* typed;
    int best;
    std::vector<int> found;
  } const cases[] = {
      {"equal, before longer names", "gtk_main", 2, {0, 2, 3, 4, 7}},
      {"equal ignoring case: the first such", "Gtk_Main", 2, {0, 2, 3, 4, 7}},
      {"equal, not the first that holds it", "g_free", 6, {1, 6}},
      {"prefix: the first that begins with it", "gtk_main_q", 7, {3, 7}},
      {"prefix before a match further in", "gtk_main_i", 0, {0}},
      {"held only inside", "main_quit", 3, {3, 7}},
      {"versioned: the name shown", "tve_resize", 5, {5}},
      {"versioned: the version is not shown", "TVE_2", -1, {}},
      {"versioned: nor its mark", "@@", -1, {}},
      {"none", "gtk_mainx", -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RowSearch search;
    search.search(c.typed, rows_);
    EXPECT_EQ(search.best(), c.best);
    EXPECT_EQ(search.found(), c.found);
  }
}

// Down and Up go through every row that holds the text, in list order,
// from any row; none past either end.
TEST_F(RowSearchTest, StepsGoThroughTheRowsFoundInListOrder) {
  RowSearch search;
  search.search("gtk_main", rows_);
  const std::pair<int, std::pair<int, int>> steps[] = {
      // from: next, previous
      {2, {3, 0}}, {0, {2, -1}}, {7, {-1, 4}}, {5, {7, 4}}, {-1, {0, -1}}, {8, {-1, 7}}};
  for (auto [from, expected] : steps) {
    EXPECT_EQ(search.next(from), expected.first) << "from " << from;
    EXPECT_EQ(search.previous(from), expected.second) << "from " << from;
  }
}

// Typing on tries only the rows found before, and finds what a fresh search
// finds; a text that does not extend the last one (a character taken back,
// another text) and rows forgotten are searched afresh.
TEST_F(RowSearchTest, TypingOnFindsWhatAFreshSearchFinds) {
  const std::vector<std::vector<std::string>> sequences = {
      {"g", "gt", "gtk", "gtk_main", "gtk_main_", "gtk_main_q"},
      {"gtk_main_q", "gtk_main", "g_f"},
      {"gtk_main_q", "gtk_main_it"},  // longer, but another text
      {"G", "Gt", "GTK_M"},
  };
  for (const auto& typed : sequences) {
    RowSearch typing;
    for (const auto& text : typed) {
      SCOPED_TRACE(text);
      typing.search(text, rows_);
      RowSearch fresh;
      fresh.search(text, rows_);
      EXPECT_EQ(typing.found(), fresh.found());
      EXPECT_EQ(typing.best(), fresh.best());
    }
  }
  RowSearch search;
  search.search("gtk", rows_);
  std::vector<FunctionRow> changed = rows_;
  changed[1].name = "gtk_init";
  search.forget();
  search.search("gtk_", changed);
  EXPECT_EQ(search.found(), (std::vector<int>{0, 1, 2, 3, 4, 7}));
}

TEST_F(NameSearchTest, TellsHowTheNameHoldsTheText) {
  struct Case {
    const char* typed;
    const char* name;
    NameMatch match;
  } const cases[] = {
      {"gtk_main", "gtk_main", NameMatch::Equal},
      {"GTK_MAIN", "gtk_main", NameMatch::Equal},
      {"\xC3\x89", "\xC3\xA9", NameMatch::Equal},
      {"gtk_main", "gtk_main_quit", NameMatch::Prefix},
      {"main", "gtk_main_main", NameMatch::Inside},
      {"main", "main_main", NameMatch::Prefix},
      {"gtk_mainx", "gtk_main", NameMatch::None},
      {"", "", NameMatch::Equal},
      {"", "a", NameMatch::Prefix},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameSearch(c.typed).matchIn(c.name), c.match) << c.typed << " in " << c.name;
}

}  // namespace
