// The return types offered and the trimming of the dialog's answer.
#include "dialogs/return_types.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ReturnTypes, NineWordsInTheOrderOfTheDropDown) {
  // The seven first, then the two for pointer-sized and double results.
  const std::vector<std::string> expected = {"Long", "Float", "String",  "Char",  "Word",
                                             "Byte", "Quad",  "Integer", "Double"};
  EXPECT_EQ(std::vector<std::string>(ReturnTypeDialog::kReturnTypes.begin(),
                                     ReturnTypeDialog::kReturnTypes.end()),
            expected);
}

TEST(ReturnTypes, TrimRemovesOnlyOuterSpaces) {
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"Long", "Long"},
      {"  Quad  ", "Quad"},
      {" Long Float ", "Long Float"},  // inner spaces stay
      {"\tWord\n", "\tWord\n"},        // only U+0020 counts
      {"   ", ""},
      {"", ""},
      {" \xc2\xa0" "Byte", "\xc2\xa0" "Byte"},  // a no-break space is not a space here
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReturnTypeDialog::trimSpaces(c.text), c.expected) << "[" << c.text << "]";
}

}  // namespace
