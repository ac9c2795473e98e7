// The part of an include's header block that C types give: the enumerators
// of the enums the bound functions use (as constants), the structures and
// unions they take or return and those these hold by value, and the
// function-pointer types of both (as PrototypeC lines), written from the
// header's declarations alone. No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"
#include "export/include_block.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace CTypeText {

// The names a block has written so far, folded as the language compares
// them: constants (`#NAME`) apart from the types (structures and
// prototypes), with the C name each was written for, so that a name met
// again for the same C name is not written twice and one for another C
// name is made distinct.
struct Names {
  // A structure or prototype written: its C name, and a structure's size
  // and alignment as PureBasic lays out what was written.
  struct Type {
    std::string cName;
    std::uint64_t size = 0;
    std::uint64_t align = 0;
  };
  std::unordered_map<std::string, std::string> constants;
  std::unordered_map<std::string, Type> types;
};

// Appends, for the functions of `bound` whose Bound::header is `&header`
// (each of them bindable),
// the enumerators' guarded constants, then the guarded Structure blocks
// (every structure a field names written before it), then the guarded
// PrototypeC lines of the callbacks, each line ended by CR LF. A structure
// has every field offset and its size as clang laid it out: `Align
// #PB_Structure_AlignC` where C's own rules give that, else no alignment and
// explicit padding. An opaque record is not written. `names` holds the
// block's names and gets these.
void append(std::string& out, const CDeclarations::Declarations& header,
            const std::vector<IncludeBlock::Bound>& bound, Names& names);

}  // namespace CTypeText
