// What the command line asks Tolvane to open at start: nothing, or one
// file (a library or an include Tolvane wrote) as the open dialog would
// give it. No toolkit here.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace CommandLine {

struct Start {
  std::optional<std::string> file;  // absolute, file-system bytes
  std::string problem;              // when not empty: why nothing is opened
};

// `arguments` are those the toolkit left (the program's name not among
// them), relative to the working folder `folder`. More than one, or one
// that is no readable file (missing, a folder, without read permission),
// is a problem, said as one sentence that names it.
Start fileToOpen(const std::vector<std::string>& arguments, const std::string& folder);

}  // namespace CommandLine
