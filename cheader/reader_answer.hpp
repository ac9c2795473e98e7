// The header reader's answer, as it writes it to its standard output and as
// the program reads it back: lines ended by "\n", fields by a tab (C names
// hold neither).
//   tolvane-header-reader 1
//   status read                  ("unparsed" when libclang gave no unit)
//   errors N
//   function NAME RESULT KIND [PARAMETER-NAME PARAMETER-TYPE]...
//   functions N                  (optional: every function line is told)
//   constant NAME VALUE-KIND VALUE
//   end N                        (N: the number of function lines)
// KIND is "fixed", "variadic" or "unprototyped", or "invalid" for a
// declaration clang could not read, whose line has the RESULT "unbindable"
// and no parameters; a type is one word (see reader_answer.cpp); an unnamed
// parameter has an empty name.
// Before the end line, what an include needs besides (CDeclarations::
// Declarations): right after a function line (not an invalid one) its
// declaration, then in any order the records, enums and callbacks, each
// record's fields and each enum's values right after it:
//   declaration TEXT RESULT [PARAMETER]...        (one type for each parameter)
//   record NAME KIND SIZE ALIGN N                 (then N field lines)
//   field NAME TYPE OFFSET-BITS WIDTH             (WIDTH "-" unless a bit-field)
//   enum NAME INTEGER N                           (then N value lines)
//   value NAME VALUE                              (signed decimal: the 64 bits)
//   callback NAME RESULT fixed|variadic [PARAMETER-NAME PARAMETER-TYPE]...
// Records, enums and callbacks are numbered from 0 in the order of their
// lines; KIND is "struct", "union", "opaque-struct" or "opaque-union" (an
// opaque one with SIZE, ALIGN and N 0); an anonymous one has an empty NAME.
// A TYPE there is a word of the table, or "pointer", "pointer>R" (to record
// R, in a declaration only), "record>R", "enum>E:INTEGER", "callback>C",
// "array*N:TYPE" (in a field only), "unbindable" or "unbindable*BYTES" (a
// field's size); a callback's types are words of the table, "pointer" or
// "unbindable".
// The functions line, once at most, follows the function lines told so far
// (N of them) and their declarations, and no function line comes after it:
// the functions are known before the rest of the answer.
// A constant line tells one of Declarations::constants (the reader writes
// them in their order after the function lines; they may stand anywhere
// between "errors" and "end"; a name once): VALUE-KIND "int" with a signed decimal VALUE,
// "uint" with an unsigned one (its 64 bits), "real" with the shortest
// decimal that reads back as the same double, or "text" with the bytes of
// the string: a backslash, every byte below 0x20 and 0x7F written as \xHH
// (two lower-case hex digits), every other byte as it is.
// No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ReaderAnswer {

// The header reader's exit status when it ran out of the memory or the CPU
// time it is given, with no answer written.
inline constexpr int kOverLimitsExit = 3;

// The word of the answer for `type`, and the type of a word (nullopt for
// any other word).
std::string_view wordOf(TypeTable::CType type);
std::optional<TypeTable::CType> typeOf(std::string_view word);

// A number of the answer's: the whole of `digits` read as `Number` (an
// unsigned one takes no sign); nullopt for anything else.
template <typename Number>
std::optional<Number> numberOf(std::string_view digits) {
  Number value{};
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return value;
}

// The answer for `reading`, whose status is Read or Unparsed; an invalid
// prototype is told by its name alone. A real constant is finite.
std::string encode(const CDeclarations::Reading& reading);

// The two parts `encode` joins: the head with the function lines and their
// declarations, which are known once the unit's functions are read, ended
// by a line that says that every function has been told, and the rest (the
// constants, the records, enums and callbacks, the end line).
std::string encodeHead(const CDeclarations::Reading& reading);
std::string encodeTail(const CDeclarations::Reading& reading);

// An answer decoded as it comes, in chunks cut anywhere, with `decode`'s
// contract: most of a long answer is read while the reader still works on
// the rest.
class Decoding {
 public:
  // Told the reading so far, its functions all in, once the answer says that
  // every function has been told (an answer may leave that unsaid); what it
  // is given may still turn out to be no answer.
  using FunctionsTold = std::function<void(const CDeclarations::Reading&)>;

  explicit Decoding(const std::unordered_set<std::string_view>* wanted = nullptr,
                    FunctionsTold functionsTold = {});
  ~Decoding();
  Decoding(const Decoding&) = delete;
  Decoding& operator=(const Decoding&) = delete;

  // Takes the answer's next bytes; `wanted` must outlive finish().
  void take(std::string_view bytes);

  // The reading the bytes taken tell, as `decode` gives it for them.
  std::optional<CDeclarations::Reading> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  friend std::optional<CDeclarations::Reading> decode(
      std::string_view answer, const std::unordered_set<std::string_view>* wanted);
};

// The reading an answer tells, with only the functions named in `wanted`
// when it is given, and only the declarations of those and the records,
// enums and callbacks they reach (every line is checked all the same);
// nullopt for anything but one whole, well-formed answer (cut short, an
// unknown word, a bad count or value, a name given twice, an index out of
// its table, a record that holds itself, bytes after its end).
std::optional<CDeclarations::Reading> decode(
    std::string_view answer, const std::unordered_set<std::string_view>* wanted = nullptr);

}  // namespace ReaderAnswer
