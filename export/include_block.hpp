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
  // How a prototype binds the function: as the header declares it, or not
  // at all (the row then stays as imported, and the comment says why).
  enum class Binding : unsigned char { Prototype, Variadic, Unbindable };

  const CDeclarations::Declarations* header = nullptr;
  const CDeclarations::Function* function = nullptr;
  std::string name;  // the function's name, as GetFunction asks for it
  Binding binding = Binding::Prototype;
};

// The comment line above the prototype of `bound`, ended by CR LF:
// "; " and the C declaration as clang prints it, after "variadic: " or
// "cannot be bound by a prototype: " when no prototype binds it as
// declared. A CR or LF in the declaration is written as a blank, so the
// comment keeps its one line.
std::string comment(const Bound& bound);

// The header block for `bound`, in their order, ended by an empty line: per
// header, a comment naming its absolute path, then the constants, structures
// and callbacks the bound functions need; empty when `bound` is.
std::string text(const std::vector<Bound>& bound);

}  // namespace IncludeBlock
