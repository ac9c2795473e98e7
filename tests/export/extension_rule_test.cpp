// The file-name rule of the export: which names keep their extension, which
// get ".pb" or ".pbi", and how case and spaces count.
#include "export/extension_rule.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace {

constexpr int kPbFile = 0;
constexpr int kPbInclude = 1;

TEST(ExtensionRuleTest, EdgeCases) {
  struct Case {
    const char* chosen;
    int filter;
    const char* written;
  } const cases[] = {
      {"/home/u/mylib", kPbFile, "/home/u/mylib.pb"},
      {"/home/u/mylib", kPbInclude, "/home/u/mylib.pbi"},
      {"/home/u/mylib", 2, "/home/u/mylib.pbi"},            // any index but 0
      {"mylib.PB", kPbFile, "mylib.PB"},
      {"mylib.PB", kPbInclude, "mylib.PB"},
      {"mylib.Pbi", kPbFile, "mylib.Pbi"},
      {"mylib.Pbi", kPbInclude, "mylib.Pbi"},
      {"mylib.pbi", kPbFile, "mylib.pbi"},
      {"mylib.pb", kPbInclude, "mylib.pb"},
      {"mylib.h", kPbInclude, "mylib.h.pbi"},
      {"mylib.pbx", kPbFile, "mylib.pbx.pb"},
      {"mylib.p", kPbFile, "mylib.p.pb"},
      {"mylib  ", kPbFile, "mylib.pb"},                     // trailing spaces go
      {"  /home/u/mylib ", kPbInclude, "/home/u/mylib.pbi"},  // leading ones too
      {"mylib\t", kPbFile, "mylib\t.pb"},                   // only U+0020 counts as a space
      {"mylib.pb ", kPbFile, "mylib.pb.pb"},                // compared before trimming
      {"/home/u/old.pb/out", kPbFile, "/home/u/old.pb/out.pb"},
      {"/home/u/old.pb/", kPbFile, "/home/u/old.pb/.pb"},
      {"mylib.", kPbFile, "mylib..pb"},
      {".pb", kPbFile, ".pb"},
      {"/home/u/.PBI", kPbFile, "/home/u/.PBI"},
      {"mylib.tar.pb", kPbInclude, "mylib.tar.pb"},         // the last dot counts
      {"mylib.pb\"x", kPbFile, "mylib.pb\"x"},              // the extension ends at a quote
      {"mylib.x\"pb", kPbFile, "mylib.x\"pb.pb"},
      {"Caf\xC3\xA9.PB", kPbFile, "Caf\xC3\xA9.PB"},        // the name keeps its case
      {"caf\xE9", kPbFile, "caf\xE9.pb"},                   // not UTF-8: still a name
      {"", kPbFile, ".pb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtensionRule::withHeaderExtension(c.chosen, c.filter), c.written)
        << "chosen \"" << c.chosen << "\", filter " << c.filter;
}

// What the open dialog opens as an include, and the filter the save
// dialog then offers it under: the extension as the rule reads it.
TEST(ExtensionRuleTest, AnIncludesFilterComesFromItsExtension) {
  struct Case {
    const char* name;
    std::optional<int> filter;
  } const cases[] = {
      {"/home/u/mylib.pb", kPbFile},   {"/home/u/mylib.PBI", kPbInclude},
      {"mylib.Pb", kPbFile},           {"/usr/lib/libz.so.1", std::nullopt},
      {"/home/u/old.pb/out", std::nullopt}, {"mylib.pb.bak", std::nullopt},
      {"mylib.pb ", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionRule::headerFilterOf(c.name), c.filter) << c.name;
}

// Lower-casing follows the locale on whole characters: in a UTF-8 locale
// U+0130 (capital I with dot above) folds to "i", so ".PBİ" reads as "pbi";
// in the C locale it does not fold and the name gets ".pb".
TEST(ExtensionRuleTest, LowerCasingFollowsTheLocale) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  const char* chosen = "mylib.PB\xC4\xB0";
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  EXPECT_EQ(ExtensionRule::withHeaderExtension(chosen, kPbFile), chosen);
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
  EXPECT_EQ(ExtensionRule::withHeaderExtension(chosen, kPbFile), std::string(chosen) + ".pb");
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
