// The PureBasic form of C types: what a parameter or a return value of each
// canonical C type becomes in a prototype, and how a prototype's parameter
// names are made. No toolkit here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TypeTable {

// A canonical C type as far as a prototype cares about it; `Unbindable` is
// every type that a prototype cannot pass or return (a structure or union by
// value, long double, __int128, _Complex, vector types, ...).
enum class CType {
  Void,
  Bool,
  UnsignedChar,
  Char,  // plain char and signed char
  Short,
  UnsignedShort,
  Int,   // int, unsigned int
  Long,  // long, unsigned long: pointer-sized
  LongLong,
  Float,
  Double,
  Text,     // pointer to const char
  Pointer,  // any other pointer, an array, a function pointer
  Unbindable,
};

// The integer type of `size` bytes (1, 2, 4 or 8) and signedness, as an
// enum's underlying type reads; Unbindable for any other size.
// Defined here: the header reader program, which links nothing else of the
// table, sizes enums with it too.
constexpr CType integerOfSize(long long size, bool isSigned) {
  switch (size) {
    case 1: return isSigned ? CType::Char : CType::UnsignedChar;
    case 2: return isSigned ? CType::Short : CType::UnsignedShort;
    case 4: return CType::Int;
    case 8: return CType::Long;
    default: return CType::Unbindable;
  }
}

// A parameter of `type` named `name`: `name` + suffix, or `*name` for a
// pointer, an array or a function pointer. `type` is neither Void nor
// Unbindable.
std::string parameter(CType type, const std::string& name);

// The Return-Type text for a result of `type`, or nullopt for void (the
// cell stays as it is). `type` is not Unbindable.
std::optional<std::string> returnType(CType type);

// The PureBasic names of a parameter list whose C names are `names` (empty
// for an unnamed one), in order: an unnamed parameter is "p" + its 1-based
// position; every character outside A-Z, a-z, 0-9, "_" is written "_"; a
// keyword gets "_" appended; a name that would be used twice (in any case,
// as the language compares names) gets its position appended, and the
// names come back distinct.
std::vector<std::string> parameterNames(const std::vector<std::string>& names);

}  // namespace TypeTable
