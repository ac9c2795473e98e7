// The return types that a row can take, in the order the return-type dialog
// lists them. No toolkit here.
#pragma once

#include <array>

namespace ReturnTypeDialog {

// The dialog opens on the row's own type, on item 0, "Long", for any other
// text. The header
// takes each word's first letter as the result type: Integer (I) is
// pointer-sized on every target, for pointers, size_t and long; Double (D)
// is C's double.
inline constexpr std::array<const char*, 9> kReturnTypes = {
    "Long", "Float", "String", "Char", "Word", "Byte", "Quad", "Integer", "Double",
};

}  // namespace ReturnTypeDialog
