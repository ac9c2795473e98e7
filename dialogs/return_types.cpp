/*
 * Cuts blanks from both ends of a text; tabs and line ends stay, and an all-blank text gives an
 * empty one.
 */
#include "dialogs/return_types.hpp"

namespace ReturnTypeDialog {

std::string trimSpaces(std::string_view text) {
  std::string_view::size_type first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string_view::size_type last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace ReturnTypeDialog
