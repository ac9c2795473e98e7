// The value of an object-like C macro as a C compiler for x86-64 Linux
// (LP64, plain char signed) gives it: the body expanded as the preprocessor
// expands it, then read as an integer constant expression, a floating-point
// literal or string literals. Anything it cannot be sure of (a pointer cast,
// sizeof, a call, an unknown name, a division by zero, a signed overflow) has
// no value: never a guess. What it needs of the unit it asks through
// MacroValue::Unit. No libclang, no toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacroValue {

// One preprocessing token as written.
struct Token {
  std::string spelling;
  bool spaceBefore = false;  // white space between it and the token before it

  bool operator==(const Token&) const = default;
};

// A macro definition: its parameters (a variadic one's last is
// "__VA_ARGS__") and its replacement list.
struct Macro {
  bool functionLike = false;
  bool variadic = false;
  std::vector<std::string> parameters;
  std::vector<Token> body;
};

// The integer types a cast or an enumerator may name.
enum class IntegerType : std::uint8_t {
  Bool, Char, SignedChar, UnsignedChar, Short, UnsignedShort,
  Int, UnsignedInt, Long, UnsignedLong, LongLong, UnsignedLongLong,
};

// Whether values of `type` are signed (plain char is, on x86-64; bool is not).
inline bool isSigned(IntegerType type) {
  switch (type) {
    case IntegerType::Char:
    case IntegerType::SignedChar:
    case IntegerType::Short:
    case IntegerType::Int:
    case IntegerType::Long:
    case IntegerType::LongLong: return true;
    default: return false;
  }
}

// An integer of `type` whose value's 64 bits are `bits` (sign-extended for a
// signed type).
struct Integer {
  std::uint64_t bits = 0;
  IntegerType type = IntegerType::Int;
};

// What the evaluation asks of the translation unit, by name.
class Unit {
 public:
  virtual ~Unit() = default;
  // The macro's definition as the unit ends, or null when none is defined.
  virtual const Macro* macro(std::string_view name) = 0;
  // The enumeration constant's value and type, or nullopt when none has that name.
  virtual std::optional<Integer> enumerator(std::string_view name) = 0;
  // The integer type a typedef of that name denotes, or nullopt when there is
  // no such typedef or it denotes anything but an integer type.
  virtual std::optional<IntegerType> integerTypedef(std::string_view name) = 0;
};

// The preprocessing tokens of `text` (one logical line; comments read as
// white space), or nullopt when it holds something that is no token (an
// unclosed quote, a stray byte).
std::optional<std::vector<Token>> tokens(std::string_view text);

// The constant that the object-like macro `macro`, named `name`, evaluates
// to, or nullopt when it has no value that is certainly the compiler's.
// Adjacent string literals are joined; an integer keeps the 64 bits of its
// value and whether its type is unsigned.
std::optional<CDeclarations::Constant> evaluate(const std::string& name, const Macro& macro,
                                                Unit& unit);

}  // namespace MacroValue
