// The parts of a PureBasic include that come from a C header: the comment
// above each bound function's prototype, and the header block (constants,
// structures, callbacks) written before the library's lines. Built from the
// headers' declarations alone. No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <string>
#include <vector>

namespace IncludeBlock {

// A ticked row filled from a header: the header's declarations and the
// function's own, kept for as long as the build runs.
struct Bound {
  const CDeclarations::Declarations* header = nullptr;
  const CDeclarations::Function* function = nullptr;
  std::string name;  // the function's name, as GetFunction asks for it
};

// The comment line above the prototype of `bound`, ended by CR LF:
// "; " and the C declaration as clang prints it.
std::string comment(const Bound& bound);

// The header block for `bound`, in their order, ended by an empty line: per
// header, a comment naming its absolute path, then the constants, structures
// and callbacks the bound functions need; empty when `bound` is.
std::string text(const std::vector<Bound>& bound);

}  // namespace IncludeBlock
