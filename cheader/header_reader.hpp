// Reading a C header in a process of its own: the header reader program
// (tolvane-header-reader, which links libclang) is found beside the running
// program, started without a shell, and its answer read back. libclang is
// never loaded here, and a crash inside it ends the reader alone. No toolkit
// here.
#pragma once

#include "cheader/header_reading.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace HeaderReader {

// The file name of the header reader program.
inline constexpr const char* kReaderName = "tolvane-header-reader";

// The header reader for a program in `programFolder`: the installed one,
// `programFolder/../libexec/tolvane/tolvane-header-reader`, else the one
// beside it (a build tree); nullopt when neither is an executable file.
std::optional<std::string> readerFor(const std::string& programFolder);

// Parses `header` (file-system bytes) as C with `flags` added to clang's
// command line (besides the header's own folder and clang's resource
// folder, which are always given), function bodies skipped, going on past
// errors, in the header reader found for the running program. Only
// functions named in `wanted` are kept. The reader has exited and been
// reaped when this returns; a reader that is missing, cannot load libclang
// or ends without a whole answer gives NoReader, NoLibclang or NoAnswer.
Reading read(const std::string& header, const std::vector<std::string>& flags,
             const std::unordered_set<std::string_view>& wanted);

}  // namespace HeaderReader
