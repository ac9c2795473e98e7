#include "util/keywords.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
  std::string_view name;
  bool keyword;
};

TEST(Keywords, EveryCaseOfAKeywordAndNothingElse) {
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
  for (const Case& c : cases) EXPECT_EQ(Keywords::isKeyword(c.name), c.keyword) << c.name;
}

}  // namespace
