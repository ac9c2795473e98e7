// The header reader's answer, as it writes it to its standard output and as
// the program reads it back: lines ended by "\n", fields by a tab (C names
// hold neither).
//   tolvane-header-reader 1
//   status read                  ("unparsed" when libclang gave no unit)
//   errors N
//   function NAME RESULT KIND [PARAMETER-NAME PARAMETER-TYPE]...
//   constant NAME VALUE-KIND VALUE
//   end N                        (N: the number of function lines)
// KIND is "fixed", "variadic" or "unprototyped", or "invalid" for a
// declaration clang could not read, whose line has the RESULT "unbindable"
// and no parameters; a type is one word (see reader_answer.cpp); an unnamed
// parameter has an empty name.
// A constant line tells one of Declarations::constants (the reader writes
// them in their order after the function lines; they may stand anywhere
// between "errors" and "end"; a name once): VALUE-KIND "int" with a signed decimal VALUE,
// "uint" with an unsigned one (its 64 bits), "real" with the shortest
// decimal that reads back as the same double, or "text" with the bytes of
// the string: a backslash, every byte below 0x20 and 0x7F written as \xHH
// (two lower-case hex digits), every other byte as it is. No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ReaderAnswer {

// The header reader's exit status when it ran out of the memory or the CPU
// time it is given, with no answer written.
inline constexpr int kOverLimitsExit = 3;

// The answer for `reading`, whose status is Read or Unparsed; an invalid
// prototype is told by its name alone. A real constant is finite.
std::string encode(const CDeclarations::Reading& reading);

// The reading an answer tells, with only the functions named in `wanted`
// when it is given (every line is checked all the same); nullopt for
// anything but one whole, well-formed answer (cut short, an unknown word, a
// bad count or value, a name given twice, bytes after its end).
std::optional<CDeclarations::Reading> decode(
    std::string_view answer, const std::unordered_set<std::string_view>* wanted = nullptr);

}  // namespace ReaderAnswer
