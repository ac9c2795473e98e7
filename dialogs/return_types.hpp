// The return types that a row can take, in the order the return-type dialog
// lists them, and the trimming of the dialog's answer. No toolkit here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ReturnTypeDialog {

// Item 0, "Long", is the active item whenever the dialog opens. The header
// takes each word's first letter as the result type: Integer (I) is
// pointer-sized on every target, for pointers, size_t and long; Double (D)
// is C's double.
inline constexpr std::array<const char*, 9> kReturnTypes = {
    "Long", "Float", "String", "Char", "Word", "Byte", "Quad", "Integer", "Double",
};

// `text` without its leading and trailing U+0020 spaces; other white space
// is kept.
std::string trimSpaces(std::string_view text);

}  // namespace ReturnTypeDialog
