// A C constant expression, given as its preprocessing tokens with every
// macro already expanded, evaluated as a C compiler for x86-64 Linux (LP64,
// plain char signed) evaluates it. Used by MacroValue. No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"
#include "cheader/macro_value.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace CExpression {

// The value of `spellings` as a whole: an integer constant expression
// (literals of every base and suffix, character literals, enumerators,
// casts to integer types, the unary, binary and conditional operators), a
// floating-point literal with signs and parentheses, or adjacent plain
// string literals (in parentheses or not); nullopt for anything else, and
// for a division by zero, a signed overflow, a shift by a negative count or
// one past the width, or a name the unit does not know.
std::optional<CDeclarations::Constant> evaluate(const std::vector<std::string_view>& spellings,
                                                MacroValue::Unit& unit);

// The bytes of the C string or character literal body `quoted` (the
// characters between its quotes), escapes resolved, or nullopt for an escape
// that is not plain C's or a value beyond a byte.
std::optional<std::string> unescape(std::string_view quoted);

}  // namespace CExpression
