// What the C headers the list's rows were filled from declare of them,
// kept with the list for the export: each header's declarations (shared,
// never changed) and which rows each declares. Freed with the rows. No
// toolkit here.
#pragma once

#include "app/list/function_row.hpp"
#include "cheader/c_declarations.hpp"
#include "export/header_builder.hpp"
#include "export/include_block.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class DeclaredRows {
 public:
  using Binding = IncludeBlock::Bound::Binding;

  // A row a header declares, and how a prototype binds it.
  struct Row {
    int row = 0;
    Binding binding = Binding::Prototype;
  };

  // Keeps `declarations` for `rows` (indices into the list). A row some
  // header was kept for already is now this one's: a later reading tells
  // the later state. A header no row is kept for any longer is dropped, so
  // that what is kept is bounded by the rows, however often headers are
  // read. Nothing is kept for no rows or no declarations.
  void add(std::shared_ptr<const CDeclarations::Declarations> declarations,
           const std::vector<Row>& rows);

  // Drops every header and row (a new import's rows are none of theirs).
  void clear();

  // The ticked rows of `rows` that a kept header declares, in row order, as
  // HeaderBuilder takes them: the header's declarations and the function
  // the row names (a row whose name the header does not hold is left out).
  // Valid while this keeps them.
  std::vector<HeaderBuilder::Declared> declared(const std::vector<FunctionRow>& rows) const;

  // The headers kept.
  std::size_t headers() const { return headers_.size(); }

 private:
  struct Mark {
    std::uint32_t header = 0;  // into headers_
    Binding binding = Binding::Prototype;
  };

  void dropUnused();

  std::vector<std::shared_ptr<const CDeclarations::Declarations>> headers_;
  std::unordered_map<int, Mark> marks_;  // by row
};
