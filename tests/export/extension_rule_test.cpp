// The file-name rule of the export: which names keep their extension, which
// get ".pb" or ".pbi", and how case and spaces count.
#include "export/extension_rule.hpp"

#include <gtest/gtest.h>

#include <clocale>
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
