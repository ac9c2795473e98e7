// The file chooser's starting folder and filters, shared by the open and the
// save dialog. Toolkit-free, so that they are tested without a display; the
// chooser itself is in file_chooser.hpp.
#pragma once

#include <string>
#include <vector>

namespace FileChooser {

// The folder both file dialogs open in: the working directory with a final
// "/", or empty when it cannot be read.
std::string startingFolder();

struct FilterSpec {
  std::string name;
  std::vector<std::string> patterns;  // "*.*" already turned into "*"

  bool operator==(const FilterSpec&) const = default;
};

// Splits a filter text such as "SO-File|*.so|Any file|*.*": fields separated
// by "|", alternately a name and its patterns (";" between several patterns).
// The position of a filter in the result is its filter index.
std::vector<FilterSpec> parseFilterText(const std::string& text);

}  // namespace FileChooser
