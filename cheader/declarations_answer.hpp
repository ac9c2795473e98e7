// The lines of the header reader's answer that tell what an include needs
// besides the prototypes: declarations, records and their fields, enums and
// their values, callbacks (the format is told in reader_answer.hpp). No
// toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace DeclarationsAnswer {

// Appends the lines that tell `declarations` (its header path aside) to
// `text`.
void encode(const CDeclarations::Declarations& declarations, std::string& text);

// Reads those lines one at a time, then checks and keeps them as a whole.
class Decoder {
 public:
  enum class Line { Other, Taken, Malformed };

  // Reads one line split at its tabs: Other when it is none of these lines
  // (its first field names another kind), Malformed when it is one but not
  // well formed or out of its place (a field line where no record wants
  // one, a record line while one still does).
  Line read(const std::vector<std::string_view>& fields);

  // True while a record's fields or an enum's values are still due: no
  // line of another kind may come.
  bool midway() const { return fieldsDue_ || valuesDue_; }

  // True once any of these lines was read.
  bool any() const {
    return !declared_.empty() || !read_.records.empty() || !read_.enums.empty() ||
           !read_.callbacks.empty();
  }

  // Checks what was read: every record's fields and every enum's values
  // given, every index within its table, no record holding itself by
  // value, each declaration naming one of `functions` (the names of the
  // function lines, sorted) once. On success, puts into `out` the declarations of
  // the functions `wanted` names (all when null) and only the records,
  // enums and callbacks they reach, renumbered in their order; false when
  // anything is wrong.
  bool finish(const std::vector<std::string_view>& functions,
              const std::unordered_set<std::string_view>* wanted,
              CDeclarations::Declarations& out);

 private:
  bool function(const std::vector<std::string_view>& fields);
  bool record(const std::vector<std::string_view>& fields);
  bool field(const std::vector<std::string_view>& fields);
  bool enumeration(const std::vector<std::string_view>& fields);
  bool value(const std::vector<std::string_view>& fields);
  bool callback(const std::vector<std::string_view>& fields);
  bool wellFormed(const std::vector<std::string_view>& functions);

  CDeclarations::Declarations read_;
  std::vector<std::string_view> declared_;  // the declarations' names, in order
  std::size_t fieldsDue_ = 0;          // of the last record
  std::size_t valuesDue_ = 0;          // of the last enum
};

}  // namespace DeclarationsAnswer
