/*
 * Finds a starting folder and parses filter texts, without toolkit calls.
 */
#include "app/dialog_support.hpp"

#include "util/text.hpp"

#include <unistd.h>

std::string startingFolder() {
  char buffer[1024];
  if (!getcwd(buffer, sizeof buffer)) return {};
  std::string folder = buffer;
  if (folder.size() > 1 && folder.back() != '/') folder += '/';
  return folder;
}

std::vector<FileFilterSpec> parseFilterText(const std::string& text) {
  std::vector<FileFilterSpec> filters;
  if (text.empty()) return filters;
  auto fields = Text::split(text, '|');
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    FileFilterSpec filter{fields[i], {}};
    // Three fields give two filters, the last one without patterns.
    if (i + 1 < fields.size()) {
      for (auto& pattern : Text::split(fields[i + 1], ';')) {
        if (pattern.empty()) continue;
        // As a glob, "*.*" would miss names without a dot, so it becomes "*".
        filter.patterns.push_back(pattern == "*.*" ? "*" : pattern);
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}
