// The lines of the header reader's answer that tell what an include needs
// besides the prototypes: declarations, records and their fields, enums and
// their values, callbacks (the format is told in reader_answer.hpp). No
// toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace DeclarationsAnswer {

// Appends the declaration line of the function `name` (to follow its
// function line), when `declarations` has one.
void encodeDeclaration(const CDeclarations::Declarations& declarations, const std::string& name,
                       std::string& text);

// Appends the lines of `declarations`' records, enums and callbacks.
void encodeTypes(const CDeclarations::Declarations& declarations, std::string& text);

// Reads those lines one at a time, then checks and keeps them as a whole:
// the declarations of the functions `wanted` names (all when it is null)
// and only the records, enums and callbacks these reach.
class Decoder {
 public:
  enum class Line { Other, Taken, Malformed };

  explicit Decoder(const std::unordered_set<std::string_view>* wanted) : wanted_(wanted) {}

  // Tells that a function line named `name`, with `parameters` parameters,
  // was read: a declaration line may follow it, unless it is `invalid`.
  void function(std::string_view name, std::size_t parameters, bool invalid);

  // Reads one line split at its tabs: Other when it is none of these lines
  // (its first field names another kind), Malformed when it is one but not
  // well formed or out of its place (a declaration not right after a
  // function line, a field line where no record wants one, a record line
  // while one still does).
  Line read(const std::vector<std::string_view>& fields);

  // True while a record's fields or an enum's values are still due: no
  // line of another kind may come.
  bool midway() const { return fieldsDue_ || valuesDue_; }

  // True once any of these lines was read.
  bool any() const {
    return declared_ || !read_.records.empty() || !read_.enums.empty() || !read_.callbacks.empty();
  }

  // Checks what was read (every record's fields and every enum's values
  // given, every index within its table, no record holding itself by
  // value) and on success puts what is kept into `out`, renumbered in its
  // order; false when anything is wrong.
  bool finish(CDeclarations::Declarations& out);

 private:
  bool declaration(const std::vector<std::string_view>& fields);
  bool record(const std::vector<std::string_view>& fields);
  bool field(const std::vector<std::string_view>& fields);
  bool enumeration(const std::vector<std::string_view>& fields);
  bool value(const std::vector<std::string_view>& fields);
  bool callback(const std::vector<std::string_view>& fields);
  bool noRecordHoldsItself() const;
  // Notes the table index `use` (and any element of it) names.
  void indexOf(const CDeclarations::TypeUse& use);

  const std::unordered_set<std::string_view>* wanted_;
  CDeclarations::Declarations read_;
  // The function line a declaration may follow.
  std::string_view function_;
  std::size_t parameters_ = 0;
  bool declarable_ = false;
  std::size_t declared_ = 0;
  std::size_t fieldsDue_ = 0;  // of the last record
  std::size_t valuesDue_ = 0;  // of the last enum
  // One past the largest index named into each table.
  std::uint64_t records_ = 0, enums_ = 0, callbacks_ = 0;
};

}  // namespace DeclarationsAnswer
