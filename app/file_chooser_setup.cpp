/*
 * Reads the working directory as a starting folder and parses filter texts into named pattern
 * lists.
 */
#include "app/file_chooser_setup.hpp"

#include "util/text.hpp"

#include <unistd.h>

namespace FileChooser {

std::string startingFolder() {
  char buffer[1024];
  // This also covers a path that does not fit into the buffer with its NUL.
  if (!getcwd(buffer, sizeof buffer)) return {};
  std::string folder = buffer;
  if (folder.size() > 1 && folder.back() != '/') folder += '/';
  return folder;
}

std::vector<FilterSpec> parseFilterText(const std::string& text) {
  std::vector<FilterSpec> filters;
  if (text.empty()) return filters;
  auto fields = Text::split(text, '|');
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    FilterSpec filter{fields[i], {}};
    if (i + 1 < fields.size()) {
      for (auto& pattern : Text::split(fields[i + 1], ';')) {
        if (pattern.empty()) continue;
        filter.patterns.push_back(pattern == "*.*" ? "*" : pattern);
      }
    }
    // Added even without patterns, so the filters after it keep their index.
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace FileChooser
