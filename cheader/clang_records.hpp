// What a PureBasic include needs of a parsed header's functions besides
// their prototypes, gathered from libclang into CDeclarations: each
// function's declaration as clang prints it, and the structures, unions,
// enums and function-pointer types its parameters and result reach, laid
// out as clang lays them out. Included by the header reader alone, which
// links libclang.
#pragma once

#include "cheader/c_declarations.hpp"

#include <clang-c/Index.h>

#include <memory>
#include <string>

namespace ClangRecords {

// Fills one Declarations from the functions of one unit. A record, enum or
// function-pointer typedef reached many ways is one entry (clang's USR tells
// them apart); a function pointer written in place is one entry per place.
// Reached are: the records a function takes or returns by value or through
// pointers, the records those hold by value (not those they point to), and
// the enums and function-pointer types of the functions' parameters and
// results and of the reached records' members. Within a callback's own
// parameters and result nothing is reached: an enum is its integer, a record
// by value unbindable, any pointer a pointer.
class Collector {
 public:
  explicit Collector(CDeclarations::Declarations& into);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // Adds the function declared at `cursor`, named `name`, whose valid
  // prototype was read as `prototype`, once: later calls for the same name
  // change nothing.
  void add(CXCursor cursor, const std::string& name, const CDeclarations::Prototype& prototype);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `printed` (a declaration as clang's printer gives it) without a leading
// "extern " and without its `__attribute__((...))` groups, blanks squeezed
// where they stood, tabs and line ends as blanks.
std::string plainDeclaration(const std::string& printed);

}  // namespace ClangRecords
