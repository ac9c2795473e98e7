// The return types offered, in the order of the drop-down.
#include "dialogs/return_types.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReturnTypes, NineWordsInTheOrderOfTheDropDown) {
  // The seven first, then the two for pointer-sized and double results.
  const std::vector<std::string> expected = {"Long", "Float", "String",  "Char",  "Word",
                                             "Byte", "Quad",  "Integer", "Double"};
  EXPECT_EQ(std::vector<std::string>(ReturnTypeDialog::kReturnTypes.begin(),
                                     ReturnTypeDialog::kReturnTypes.end()),
            expected);
}

}  // namespace
