// Reading a C header in a process of its own: the header reader program
// (tolvane-header-reader, which links libclang) is found beside the running
// program, started without a shell, and its answer read back. libclang is
// never loaded here, and a crash inside it ends the reader alone. No toolkit
// here.
#pragma once

#include "cheader/header_reading.hpp"
#include "import/child_process.hpp"

#include <memory>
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

// A reading begun by `start`: the reader already at work on the header, or
// the answer that needed no reader. Dropped before `finish`, it kills the
// reader and reaps it.
class Asking {
 public:
  Asking(Asking&&) = default;
  Asking& operator=(Asking&&) = delete;
  ~Asking();

 private:
  friend Asking start(const std::string& header, const std::vector<std::string>& flags);
  friend Reading finish(Asking asking, const std::unordered_set<std::string_view>& wanted);
  explicit Asking(Status status) : status_(status) {}

  Status status_;
  std::unique_ptr<ChildProcess::Started> child_;
};

// Checks `header` and starts the reader on it with `flags`, returning at
// once: the reader parses while the caller does other work.
Asking start(const std::string& header, const std::vector<std::string>& flags);

// Waits for the reading `asking` and gives its answer, with `read`'s
// contract; the reader has exited and been reaped when this returns.
Reading finish(Asking asking, const std::unordered_set<std::string_view>& wanted);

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
