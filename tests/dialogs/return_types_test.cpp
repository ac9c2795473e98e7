// The return types offered, in the order of the drop-down.
#include "dialogs/return_types.hpp"

#include "app/list/function_row.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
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

// An imported row holds a type the user could have chosen.
TEST(ReturnTypes, TheImportedTypeIsOneOfThem) {
  const auto& offered = ReturnTypeDialog::kReturnTypes;
  EXPECT_NE(std::find(offered.begin(), offered.end(), kImportedReturnType), offered.end());
}

}  // namespace
