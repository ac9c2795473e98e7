// Putting an include's bindings back into the rows of a library's fresh
// import: which row each binding restores, what the library no longer
// defines, and the sentence that tells it. No toolkit here.
#pragma once

#include "app/list/function_row.hpp"
#include "export/include_reader.hpp"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace IncludeRestore {

struct Plan {
  // Per binding, in the file's order: the row it restored, -1 for none.
  std::vector<int> rowOf;
  // Per row: how the file binds it.
  enum class Bound : unsigned char { No, Yes, WithComment };
  std::vector<Bound> bound;
  std::size_t restored = 0;
  // Names the file binds that no row has, in the file's order, each once.
  std::vector<std::string> missing;
  // Names the file binds more often than rows have them, each once.
  std::vector<std::string> surplus;

  // Whether what a C header declares of `row` is kept for the export: a
  // row the file binds keeps it only when the file wrote its declaration.
  bool keepsDeclaration(int row) const;
};

// Ticks every row a binding names and gives it the binding's parameters
// and return type. A name listed twice (dynamic and full symbol table)
// comes back as it was ticked: a binding takes the first free row of its
// name below the row the binding before it took, else the first free one; matched by the exact name, case and version
// included, as far as the file holds it (a character beyond U+00FF, which
// the file leaves out, is left out of the row's name too). Linear in the
// rows and bindings.
Plan restore(std::vector<FunctionRow>& rows, const std::vector<IncludeReader::Binding>& bindings);

// restore in two steps: the bindings' names looked at once, ahead of the
// rows (while readelf lists them), then the rows. A file written from the
// same library binds its rows in their order, so a binding first tries the
// row right after the one the binding before it took; the rows are looked
// up by name only from the first binding that does not find its row there.
// Keeps a reference to `bindings`.
class Matcher {
 public:
  explicit Matcher(const std::vector<IncludeReader::Binding>& bindings);
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // restore's contract, for the bindings given.
  Plan restore(std::vector<FunctionRow>& rows) const;

 private:
  class Index;

  const std::vector<IncludeReader::Binding>& bindings_;
  std::deque<std::string> encoded_;     // forms of names beyond ASCII; stable addresses
  std::vector<std::string_view> form_;  // per binding, its name as the file holds it
};

// A header the file names that could not be read, and why.
struct UnreadHeader {
  std::string header;  // as shown
  std::string why;
};

// The "Info" box's text for `plan`, the file shown as `fileName`: the rows
// restored, then the first ten names the library no longer defines ("and N
// more" for the rest), those bound more often than listed, and each header
// that could not be read.
std::string report(const std::string& fileName, const Plan& plan,
                   const std::vector<UnreadHeader>& unread);

// "a, b, c" of the first ten `names`, then ", and N more".
std::string firstTen(const std::vector<std::string>& names);

}  // namespace IncludeRestore
