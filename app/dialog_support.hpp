// Toolkit-free helpers shared by the open and the save dialog.
#pragma once

#include <string>
#include <vector>

// The folder both file dialogs open in: the working directory with a final
// "/", or empty when it cannot be read.
std::string startingFolder();

struct FileFilterSpec {
  std::string name;
  std::vector<std::string> patterns;  // "*.*" already turned into "*"
};

// Splits a filter text such as "SO-File|*.so|Any file|*.*": fields separated
// by "|", alternately a name and its patterns (";" between several patterns).
// The position of a filter in the result is its filter index.
std::vector<FileFilterSpec> parseFilterText(const std::string& text);
