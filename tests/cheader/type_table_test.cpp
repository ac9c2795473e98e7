// The type table's texts and the making of parameter names.
#include "cheader/type_table.hpp"

#include "dialogs/return_types.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace {

using TypeTable::CType;

TEST(TypeTable, GivesEachTypeItsSuffixAndReturnType) {
  struct Case {
    CType type;
    const char* parameter;
    std::optional<std::string> returnType;
  };
  const Case cases[] = {
      {CType::Bool, "v.a", "Byte"},          {CType::UnsignedChar, "v.a", "Byte"},
      {CType::Char, "v.b", "Byte"},          {CType::Short, "v.w", "Word"},
      {CType::UnsignedShort, "v.u", "Char"}, {CType::Int, "v.l", "Long"},
      {CType::Long, "v.i", "Integer"},       {CType::LongLong, "v.q", "Quad"},
      {CType::Float, "v.f", "Float"},        {CType::Double, "v.d", "Double"},
      {CType::Text, "v.p-utf8", "Integer"},  {CType::Pointer, "*v", "Integer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TypeTable::parameter(c.type, "v"), c.parameter) << c.parameter;
    EXPECT_EQ(TypeTable::returnType(c.type), c.returnType) << c.parameter;
  }
  EXPECT_EQ(TypeTable::returnType(CType::Void), std::nullopt);
}

// A filled row must read as if the user had chosen its type in "Change
// type": every word the table gives, for every type a prototype can return,
// is one the dialog offers.
TEST(TypeTable, GivesOnlyReturnTypesTheDialogOffers) {
  const auto& offered = ReturnTypeDialog::kReturnTypes;
  for (int each = 0; each < static_cast<int>(CType::Unbindable); ++each) {
    std::optional<std::string> word = TypeTable::returnType(static_cast<CType>(each));
    if (!word) continue;
    EXPECT_NE(std::find(offered.begin(), offered.end(), std::string_view(*word)), offered.end())
        << "type " << each << " gives " << *word;
  }
}

TEST(TypeTable, SizesIntegersAsEnumsHoldThem) {
  EXPECT_EQ(TypeTable::integerOfSize(1, true), CType::Char);
  EXPECT_EQ(TypeTable::integerOfSize(1, false), CType::UnsignedChar);
  EXPECT_EQ(TypeTable::integerOfSize(2, true), CType::Short);
  EXPECT_EQ(TypeTable::integerOfSize(2, false), CType::UnsignedShort);
  EXPECT_EQ(TypeTable::integerOfSize(4, false), CType::Int);
  EXPECT_EQ(TypeTable::integerOfSize(8, true), CType::Long);
  EXPECT_EQ(TypeTable::integerOfSize(16, true), CType::Unbindable);
  EXPECT_EQ(TypeTable::integerOfSize(-2, true), CType::Unbindable);
}

TEST(TypeTable, MakesParameterNames) {
  using Names = std::vector<std::string>;
  struct Case {
    Names written;
    Names expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{"crc", "buf", "len"}, {"crc", "buf", "len"}},
      {{"", "", "x"}, {"p1", "p2", "x"}},
      // Keywords in any case get "_"; a name that only contains one does not.
      {{"data", "End", "TO", "to_do", "forward"}, {"data_", "End_", "TO_", "to_do", "forward"}},
      // Characters outside the name alphabet, one "_" each.
      {{"größe", "a$b"}, {"gr__e", "a_b"}},
      // Names compare without case; every use of a repeated name is numbered.
      {{"len", "Len", "x", ""}, {"len1", "Len2", "x", "p4"}},
      {{"p2", ""}, {"p21", "p22"}},
      // A keyword's form can meet a name written that way.
      {{"data", "data_"}, {"data_1", "data_2"}},
      // A numbered name can meet a written one: numbering goes on until
      // every name is its own.
      {{"a", "a", "a2"}, {"a1", "a22", "a23"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeTable::parameterNames(c.written), c.expected);
}

}  // namespace
