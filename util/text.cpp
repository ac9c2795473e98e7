/*
 * Trims, splits and flattens plain strings byte by byte; the results are copies, so they do not
 * depend on the life of `text`.
 */
#include "util/text.hpp"

namespace Text {

std::string trimSpaces(std::string_view text) {
  std::string_view::size_type first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string_view::size_type last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::string_view::size_type start = 0;
  for (;;) {
    auto end = text.find(separator, start);
    // npos as the count takes the rest, so the last part is added before the return: "a,,b" gives
    // "a", "" and "b".
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

void appendOnOneLine(std::string& out, std::string_view text) {
  // Taken before appending, so that line ends already in `out` stay.
  std::size_t start = out.size();
  out += text;
  // Two memchr passes: find_first_of would test every character against
  // both line ends one at a time.
  if (text.find('\r') == std::string_view::npos && text.find('\n') == std::string_view::npos)
    return;
  for (std::size_t i = start; i < out.size(); ++i)
    if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

}  // namespace Text
