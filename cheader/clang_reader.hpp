// A C header parsed by libclang, in the header reader program: every
// function the unit declares, with its prototype as the type table sees it.
// No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace ClangReader {

// Parses `header` (file-system bytes) as C with `flags` added to clang's
// command line (besides the header's own folder and clang's resource
// folder, which are always given), function bodies skipped, going on past
// errors, and hands the reading to `answer`: status Read or Unparsed, each
// function told from its first declaration, and marked invalid when clang
// found an error in that declaration or in a type it uses, and with the
// constant macros of the library's own headers (ClangMacros::Constants).
// Every libclang object is freed once `answer` has returned. A unit that was
// parsed is first handed to `functionsRead` once its functions, with their
// declarations and what they reach, are read and will not change, before
// the constants are: what an answer tells of them can go out meanwhile.
// With `wanted` given, only the functions it names are told, with what they
// reach: the rest of the unit is not described at all.
void read(const std::string& header, const std::vector<std::string>& flags,
          const std::unordered_set<std::string>* wanted,
          const std::function<void(const CDeclarations::Reading&)>& functionsRead,
          const std::function<void(const CDeclarations::Reading&)>& answer);

}  // namespace ClangReader
