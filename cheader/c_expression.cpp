/*
 * Works out the value of one constant C expression, given as a list of tokens, and gives nullopt
 * for whatever it cannot be sure of. evaluate() runs a Parser by recursive descent, from the
 * conditional through the binary levels down to unary operators, casts and primaries, with one
 * cursor shared by all of them. The leaves become Values, whose integers are held in 128 bits
 * beside their C type; the operators convert them, compute, and check the result against that
 * type. Names are asked of the Unit, as typedefs or as enumerators. A failure at any depth travels
 * up, and tokens left over at the end refuse the whole expression.
 */
#include "cheader/c_expression.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace CExpression {

using CDeclarations::Constant;
using MacroValue::IntegerType;

namespace {

// Wide enough for every value of every 64-bit type, and for the exact
// product of two signed 64-bit values, so that an overflow is seen before
// it is cut.
__extension__ typedef __int128 Wide;

// Bool counts as 8 bits here, so wrap() to Bool would keep a byte; a cast to it has to be reduced
// to 0 or 1 instead.
int width(IntegerType type) {
  switch (type) {
    case IntegerType::Bool:
    case IntegerType::Char:
    case IntegerType::SignedChar:
    case IntegerType::UnsignedChar: return 8;
    case IntegerType::Short:
    case IntegerType::UnsignedShort: return 16;
    case IntegerType::Int:
    case IntegerType::UnsignedInt: return 32;
    default: return 64;  // long and long long on LP64
  }
}

// The conversion rank of a type at or above int.
int rank(IntegerType type) {
  switch (type) {
    case IntegerType::Int:
    case IntegerType::UnsignedInt: return 1;
    case IntegerType::Long:
    case IntegerType::UnsignedLong: return 2;
    // Long long ranks above long although both are 64 bits wide. A type below int would land here
    // as well, so operands must be promoted first.
    default: return 3;
  }
}

// The unsigned type of the same rank; one that is unsigned already, or narrower than int, comes
// back as it is.
IntegerType unsignedOf(IntegerType type) {
  switch (type) {
    case IntegerType::Int: return IntegerType::UnsignedInt;
    case IntegerType::Long: return IntegerType::UnsignedLong;
    case IntegerType::LongLong: return IntegerType::UnsignedLongLong;
    default: return type;
  }
}

// Every type narrower than int is promoted to int, which holds all its values.
IntegerType promoted(IntegerType type) { return width(type) < 32 ? IntegerType::Int : type; }

// C's usual arithmetic conversions of two promoted types.
IntegerType common(IntegerType a, IntegerType b) {
  if (a == b) return a;
  if (isSigned(a) == isSigned(b)) return rank(a) >= rank(b) ? a : b;
  IntegerType u = isSigned(a) ? b : a;
  IntegerType s = isSigned(a) ? a : b;
  // One is signed, the other not. At equal or higher rank the unsigned one wins: int with unsigned
  // int gives unsigned int, so `-1 < 1u` compares 4294967295 with 1 and is false.
  if (rank(u) >= rank(s)) return u;
  // A signed type of higher rank wins only when it is really wider: long holds all of unsigned
  // int, but long long against unsigned long, both 64 bits, ends as unsigned long long.
  if (width(s) > width(u)) return s;
  return unsignedOf(s);
}

// `value` converted to `type`: its low bits, read as the type reads them.
Wide wrap(Wide value, IntegerType type) {
  int bits = width(type);
  std::uint64_t low = static_cast<std::uint64_t>(value);
  // A 64-bit type needs no mask, and shifting a 64-bit 1 by 64 would be undefined.
  if (bits < 64) low &= (std::uint64_t(1) << bits) - 1;
  // The sign bit is set, so the value lies one full range lower: 0xFF as a signed char is 255 -
  // 256 = -1.
  if (isSigned(type) && bits < 64 && (low >> (bits - 1)) != 0) return Wide(low) - (Wide(1) << bits);
  if (isSigned(type) && bits == 64) return static_cast<std::int64_t>(low);
  return Wide(low);
}

// True when the conversion changes nothing, which leaves the ranges to wrap() alone: 128 as a
// signed char comes back as -128 and does not fit.
bool fits(Wide value, IntegerType type) { return wrap(value, type) == value; }

// One intermediate result; `kind` tells which member counts, and the others keep their defaults.
// The integer types stored are int or wider, because narrower ones are promoted where they arise;
// rank() and common() rely on that.
struct Value {
  Constant::Kind kind = Constant::Kind::Integer;
  Wide integer = 0;  // the value itself, within its type
  IntegerType type = IntegerType::Int;
  double real = 0;
  std::string text;
};

// The gate for integer results: a value outside its type is refused, not cut. Callers that want
// C's modular result call wrap() first; those that want an overflow noticed pass the exact value.
std::optional<Value> integer(Wide value, IntegerType type) {
  if (!fits(value, type)) return std::nullopt;
  Value v;
  v.integer = value;
  v.type = type;
  return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// 99 lies above every base used here, so one `< base` test ends the digits. In `09` the 9 is left
// over and then refused as a suffix.
int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// The types an integer literal may take, in order, by its suffix and
// whether it is decimal (C11 6.4.4.1).
std::optional<std::vector<IntegerType>> literalTypes(std::string_view suffix, bool decimal) {
  using T = IntegerType;
  // The case is folded for the comparisons below, but the mixed pair must be looked for in the
  // original spelling, where it can still be told.
  std::string lower;
  for (char c : suffix) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // "lL" and "Ll" are no suffix.
  if (suffix.find("lL") != std::string_view::npos || suffix.find("Ll") != std::string_view::npos)
    return std::nullopt;
  // Without a suffix a decimal literal never turns unsigned, while one in another base may:
  // 4294967295 is a long, 0xFFFFFFFF an unsigned int.
  if (lower.empty())
    return decimal ? std::vector<T>{T::Int, T::Long, T::LongLong}
                   : std::vector<T>{T::Int, T::UnsignedInt, T::Long, T::UnsignedLong, T::LongLong,
                                    T::UnsignedLongLong};
  if (lower == "u") return std::vector<T>{T::UnsignedInt, T::UnsignedLong, T::UnsignedLongLong};
  if (lower == "l")
    return decimal ? std::vector<T>{T::Long, T::LongLong}
                   : std::vector<T>{T::Long, T::UnsignedLong, T::LongLong, T::UnsignedLongLong};
  if (lower == "ul" || lower == "lu") return std::vector<T>{T::UnsignedLong, T::UnsignedLongLong};
  if (lower == "ll")
    return decimal ? std::vector<T>{T::LongLong} : std::vector<T>{T::LongLong, T::UnsignedLongLong};
  if (lower == "ull" || lower == "llu") return std::vector<T>{T::UnsignedLongLong};
  return std::nullopt;
}

// Reads prefix, digits and suffix in turn; whatever the digit loop does not take is judged as the
// suffix. `text` must not be empty, as its first character is read unchecked.
std::optional<Value> integerLiteral(std::string_view text) {
  int base = 10;
  std::size_t i = 0;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    base = 2;
    i = 2;
  } else if (text[0] == '0') {
    base = 8;
  }
  std::size_t digits = i;
  std::uint64_t value = 0;
  for (; i < text.size() && digitValue(text[i]) < base; ++i) {
    unsigned digit = static_cast<unsigned>(digitValue(text[i]));
    // Tested before multiplying, since an overflow of 64 bits would wrap unnoticed: value * base +
    // digit fits exactly when value is at most (max - digit) / base.
    if (value > (UINT64_MAX - digit) / static_cast<unsigned>(base)) return std::nullopt;
    value = value * static_cast<unsigned>(base) + digit;
  }
  // `0x` and `0b` need a digit after them; a plain 0 is read in base 8 with its own zero as the
  // digit.
  if (i == digits && base != 8) return std::nullopt;
  std::optional<std::vector<IntegerType>> types = literalTypes(text.substr(i), base == 10);
  if (!types) return std::nullopt;
  // The first type that holds the value is taken, so 2147483648 passes over int and becomes a
  // long.
  for (IntegerType type : *types)
    if (fits(Wide(value), type)) return integer(Wide(value), type);
  return std::nullopt;  // too large for any of its types
}

// A decimal or hexadecimal floating literal; a long double one is not read.
std::optional<Value> floatingLiteral(std::string_view text) {
  bool single = false;
  // A final f is the suffix in hexadecimal too: the exponent is required there and written in
  // decimal, so no digit f can come last.
  if (text.ends_with('f') || text.ends_with('F')) {
    single = true;
    text.remove_suffix(1);
  }
  bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // from_chars takes hexadecimal digits without their prefix and would stop at the x.
  if (hex) text.remove_prefix(2);
  std::chars_format format = hex ? std::chars_format::hex : std::chars_format::general;
  if (hex && text.find_first_of("pP") == std::string_view::npos) return std::nullopt;
  // from_chars would also take a minus sign or a word such as inf, so the first character has to
  // be one that a number can start with.
  if (text.empty() || !(isDigit(text[0]) || text[0] == '.' || digitValue(text[0]) < 16))
    return std::nullopt;
  Value v;
  v.kind = Constant::Kind::Real;
  const char* end = text.data() + text.size();
  if (single) {
    // Parsed as a float directly, so that it is rounded once and `0.1f` keeps the float's value
    // when widened to double.
    float f = 0;
    auto [stop, error] = std::from_chars(text.data(), end, f, format);
    // Text left unread, such as the l of a long double, refuses the literal, as does a value out
    // of range.
    if (error != std::errc() || stop != end || !std::isfinite(f)) return std::nullopt;
    v.real = f;
  } else {
    auto [stop, error] = std::from_chars(text.data(), end, v.real, format);
    if (error != std::errc() || stop != end || !std::isfinite(v.real)) return std::nullopt;
  }
  return v;
}

// The base has to be known first, because e is a digit in hexadecimal: 0x1e is the integer 30, 1e3
// a real.
std::optional<Value> number(std::string_view text) {
  bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  bool real = text.find('.') != std::string_view::npos ||
              (hex ? text.find_first_of("pP") != std::string_view::npos
                   : text.find_first_of("eE") != std::string_view::npos);
  return real ? floatingLiteral(text) : integerLiteral(text);
}

// A plain character literal of one character: an int of the char's value.
std::optional<Value> character(std::string_view text) {
  if (text.size() < 3 || text.front() != '\'' || text.back() != '\'') return std::nullopt;
  // The length is judged after unescaping: '\n' is one byte and passes, a letter that takes two
  // bytes in UTF-8 does not.
  std::optional<std::string> bytes = unescape(text.substr(1, text.size() - 2));
  if (!bytes || bytes->size() != 1) return std::nullopt;  // 'ab' is the implementation's
  // Read through signed char, so bytes from 0x80 up are negative: '\xFF' is -1.
  return integer(static_cast<signed char>((*bytes)[0]), IntegerType::Int);
}

bool isString(std::string_view text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// The keywords of an integer type name, counted.
struct TypeWords {
  // Counts are enough because C lets the words come in any order: `long unsigned long` and
  // `unsigned long long` name one type.
  int isSigned = 0, isUnsigned = 0, isChar = 0, isShort = 0, isInt = 0, isLong = 0, isBool = 0;
  std::optional<IntegerType> typedefName;
  bool any() const {
    return isSigned || isUnsigned || isChar || isShort || isInt || isLong || isBool || typedefName;
  }
  bool add(std::string_view word) {
    // Qualifiers are taken but not counted, so they alone do not make any() true.
    if (word == "const" || word == "volatile") return true;
    if (word == "signed") return ++isSigned;
    if (word == "unsigned") return ++isUnsigned;
    if (word == "char") return ++isChar;
    if (word == "short") return ++isShort;
    if (word == "int") return ++isInt;
    if (word == "long") return ++isLong;
    if (word == "_Bool") return ++isBool;
    return false;
  }
  // The type they name, or nullopt for a combination C has not.
  std::optional<IntegerType> type() const {
    using T = IntegerType;
    int keywords = isSigned + isUnsigned + isChar + isShort + isInt + isLong + isBool;
    // A typedef name stands without other type words; `unsigned` beside it makes no type.
    if (typedefName) return keywords == 0 ? typedefName : std::nullopt;
    // The last sum admits one of char, short, long and _Bool; long is counted once there, since it
    // may be doubled.
    if (isSigned + isUnsigned > 1 || isChar > 1 || isShort > 1 || isInt > 1 || isLong > 2 ||
        isBool > 1 || isChar + isShort + (isLong > 0) + isBool > 1)
      return std::nullopt;
    if (isBool) return keywords == 1 ? std::optional(T::Bool) : std::nullopt;
    if (isChar) {
      if (isInt) return std::nullopt;
      return isUnsigned ? T::UnsignedChar : isSigned ? T::SignedChar : T::Char;
    }
    if (isShort) return isUnsigned ? T::UnsignedShort : T::Short;
    if (isLong == 2) return isUnsigned ? T::UnsignedLongLong : T::LongLong;
    if (isLong == 1) return isUnsigned ? T::UnsignedLong : T::Long;
    // Left are int, signed and unsigned in any mix, so `unsigned` alone is unsigned int. With no
    // words at all this would answer int, which is why any() is asked first.
    return isUnsigned ? T::UnsignedInt : T::Int;
  }
};

// `at_` is the next unread token, and a method that succeeds leaves it just past what it read.
// After a nullopt it may stand anywhere, so a failure is final and nothing is tried again from
// there. Tokens and unit are held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::vector<std::string_view>& tokens, MacroValue::Unit& unit)
      : tokens_(tokens), unit_(unit) {}

  // Tokens left over mean that only a part was understood, as in `1 2`, so the value of that part
  // is not given.
  std::optional<Value> whole() {
    std::optional<Value> value = conditional();
    if (!value || at_ != tokens_.size()) return std::nullopt;
    return value;
  }

 private:
  // Past the end this gives an empty view, so callers can look ahead without checking bounds
  // themselves.
  std::string_view peek(std::size_t ahead = 0) const {
    return at_ + ahead < tokens_.size() ? tokens_[at_ + ahead] : std::string_view();
  }
  bool accept(std::string_view token) {
    if (peek() != token || at_ >= tokens_.size()) return false;
    ++at_;
    return true;
  }

  std::optional<Value> conditional();
  std::optional<Value> binary(int level);
  std::optional<Value> unary();
  std::optional<Value> castOrParenthesis();
  std::optional<Value> primary();

  const std::vector<std::string_view>& tokens_;
  MacroValue::Unit& unit_;
  std::size_t at_ = 0;
};

// False for a missing value too, which is how the operators pass on a failed operand.
bool isInteger(const std::optional<Value>& v) {
  return v && v->kind == Constant::Kind::Integer;
}

// Every operand is evaluated, the one that is not taken too: a fault in
// either is not a constant this reader is sure of.
std::optional<Value> Parser::conditional() {
  std::optional<Value> condition = binary(0);
  if (!condition || !accept("?")) return condition;
  // Both branches start again at conditional(), so `a ? b : c ? d : e` groups to the right.
  std::optional<Value> yes = conditional();
  if (!accept(":")) return std::nullopt;
  std::optional<Value> no = conditional();
  if (!isInteger(condition) || !isInteger(yes) || !isInteger(no)) return std::nullopt;
  // Both branches shape the type, whichever is taken: `1 ? -1 : 0u` is 4294967295.
  IntegerType type = common(yes->type, no->type);
  return integer(wrap(condition->integer != 0 ? yes->integer : no->integer, type), type);
}

// The binary operators from loosest to tightest; the row number is the level that binary() is
// given. Shorter rows are filled up with empty views, which must not match the empty view that
// peek() gives at the end.
constexpr std::array<std::array<std::string_view, 4>, 10> kLevels = {{
    {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="},
    {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
}};

// The result has the left operand's type alone: C promotes the operands of a shift but does not
// bring them to a common type.
std::optional<Value> shift(std::string_view op, const Value& left, const Value& right) {
  IntegerType type = left.type;
  // Such counts are undefined in C: `1 << 32` has no value here, `1L << 32` has.
  if (right.integer < 0 || right.integer >= width(type)) return std::nullopt;
  int count = static_cast<int>(right.integer);
  if (op == ">>") return integer(left.integer >> count, type);  // arithmetic, as gcc and clang do
  // Into or past the sign bit gives the bits shifted, as gcc and clang
  // define and evaluate it (`1 << 31` is INT_MIN).
  return integer(wrap(Wide(static_cast<std::uint64_t>(left.integer) << count), type), type);
}

// Both operands must already be converted to `type`. Signed results are exact in 128 bits, so
// 2147483647 + 1 is seen to overflow and is refused. Unsigned ones are computed in 64 bits, since
// their product could overflow even the signed 128; the last wrap() then cuts them, and 0u - 1u
// gives 4294967295.
std::optional<Value> arithmetic(std::string_view op, IntegerType type, Wide a, Wide b) {
  bool sign = isSigned(type);
  std::uint64_t ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
  Wide result = 0;
  if (op == "+") result = sign ? a + b : Wide(ua + ub);
  else if (op == "-") result = sign ? a - b : Wide(ua - ub);
  else if (op == "*") result = sign ? a * b : Wide(ua * ub);
  else if (b == 0) return std::nullopt;
  else if (sign && !fits(a / b, type)) return std::nullopt;  // INT_MIN / -1, its % too
  else if (op == "/") result = a / b;
  else result = a % b;
  if (sign) return integer(result, type);  // out of range: a signed overflow
  return integer(wrap(result, type), type);
}

std::optional<Value> apply(std::string_view op, const Value& left, const Value& right) {
  // Both sides have been evaluated by now, so `0 && 1 / 0` has no value. Logic and shifts are
  // handled before the common type because they take each operand in its own type.
  if (op == "&&") return integer(left.integer != 0 && right.integer != 0, IntegerType::Int);
  if (op == "||") return integer(left.integer != 0 || right.integer != 0, IntegerType::Int);
  if (op == "<<" || op == ">>") return shift(op, left, right);
  IntegerType type = common(left.type, right.type);
  // Comparisons must see the converted values: `-1 == 4294967295u` is true once both are unsigned
  // int.
  Wide a = wrap(left.integer, type), b = wrap(right.integer, type);
  std::uint64_t ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
  if (op == "==") return integer(a == b, IntegerType::Int);
  if (op == "!=") return integer(a != b, IntegerType::Int);
  if (op == "<") return integer(a < b, IntegerType::Int);
  if (op == ">") return integer(a > b, IntegerType::Int);
  if (op == "<=") return integer(a <= b, IntegerType::Int);
  if (op == ">=") return integer(a >= b, IntegerType::Int);
  // The bits are combined as 64-bit patterns and wrap() restores the sign: -2 | 1 is all ones,
  // which an int reads as -1.
  if (op == "&") return integer(wrap(Wide(ua & ub), type), type);
  if (op == "|") return integer(wrap(Wide(ua | ub), type), type);
  if (op == "^") return integer(wrap(Wide(ua ^ ub), type), type);
  return arithmetic(op, type, a, b);
}

// Operands are read one level tighter, and the loop folds them from the left, so 10 - 4 - 3 is 3.
std::optional<Value> Parser::binary(int level) {
  if (level == static_cast<int>(kLevels.size())) return unary();
  std::optional<Value> left = binary(level + 1);
  for (;;) {
    std::string_view op = peek();
    bool found = false;
    for (std::string_view known : kLevels[static_cast<std::size_t>(level)])
      found = found || (!known.empty() && known == op);
    if (!left || !found) return left;
    ++at_;
    std::optional<Value> right = binary(level + 1);
    // Checked only once an operator is found, so a lone real or string passes through all levels,
    // while `1.5 + 1` is refused.
    if (!isInteger(left) || !isInteger(right)) return std::nullopt;
    left = apply(op, *left, *right);
  }
}

std::optional<Value> Parser::unary() {
  std::string_view op = peek();
  if (op != "-" && op != "+" && op != "~" && op != "!") return castOrParenthesis();
  ++at_;
  std::optional<Value> operand = unary();
  if (!operand) return std::nullopt;
  // A sign is the one operator applied to a real; `!1.5` and `~1.5` fall through and are refused.
  if (operand->kind == Constant::Kind::Real && (op == "-" || op == "+")) {
    if (op == "-") operand->real = -operand->real;
    return operand;
  }
  if (operand->kind != Constant::Kind::Integer) return std::nullopt;
  IntegerType type = operand->type;
  Wide v = operand->integer;
  if (op == "+") return operand;
  if (op == "!") return integer(v == 0, IntegerType::Int);
  if (op == "~") return integer(wrap(Wide(~static_cast<std::uint64_t>(v)), type), type);
  // Negating the lowest int overflows and is refused, while `-1u` wraps to 4294967295.
  // `-2147483648` is fine, because its literal is already a long.
  return isSigned(type) ? integer(-v, type) : integer(wrap(-v, type), type);
}

// "(" starts a cast when an integer type's name follows it up to its ")".
std::optional<Value> Parser::castOrParenthesis() {
  if (peek() != "(") return primary();
  TypeWords words;
  // The scan moves `ahead` and not `at_`, so when no type is found the same tokens can still be
  // read as an expression.
  std::size_t ahead = 1;
  for (;; ++ahead) {
    std::string_view word = peek(ahead);
    if (words.add(word)) continue;
    // Only a name closed by ")" can name a type here: a call is not asked about.
    if (!words.any() && !word.empty() && isIdentifierStart(word[0]) && peek(ahead + 1) == ")") {
      words.typedefName = unit_.integerTypedef(word);
      if (words.typedefName) continue;
    }
    break;
  }
  if (!words.any() || peek(ahead) != ")") {
    // Type keywords with something else after them: a pointer, a float, ...
    if (words.any()) return std::nullopt;
    ++at_;
    std::optional<Value> inner = conditional();
    if (!accept(")")) return std::nullopt;
    return inner;
  }
  std::optional<IntegerType> type = words.type();
  if (!type) return std::nullopt;
  // Passes the type and both parentheses: in `(unsigned char)300` the ")" is at ahead 3, so the
  // cursor moves by 4.
  at_ += ahead + 1;
  std::optional<Value> operand = unary();
  if (!isInteger(operand)) return std::nullopt;
  // `(_Bool)256` is 1, where keeping its low 8 bits would give 0. The other types are cut:
  // `(unsigned char)300` is 44, carried on as an int.
  Wide value = *type == IntegerType::Bool ? Wide(operand->integer != 0) : wrap(operand->integer, *type);
  return integer(value, promoted(*type));
}

std::optional<Value> Parser::primary() {
  std::string_view token = peek();
  if (token.empty()) return std::nullopt;
  ++at_;
  if (isDigit(token[0]) || (token[0] == '.' && token.size() > 1 && isDigit(token[1])))
    return number(token);
  if (token[0] == '\'') return character(token);
  if (isString(token)) {
    Value v;
    v.kind = Constant::Kind::Text;
    // The cursor steps back so that the loop starts with the first literal, then joins those that
    // follow it. Each is unescaped before joining, so an escape cannot run into the next: "\x4"
    // "1" is two bytes.
    for (--at_; isString(peek()); ++at_) {
      std::string_view body = peek().substr(1, peek().size() - 2);
      std::optional<std::string> bytes = unescape(body);
      if (!bytes) return std::nullopt;
      v.text += *bytes;
    }
    return v;
  }
  // A name followed by "(" is a call, never a constant: no need to ask.
  if (!isIdentifierStart(token[0]) || peek() == "(") return std::nullopt;
  std::optional<MacroValue::Integer> constant = unit_.enumerator(token);
  if (!constant) return std::nullopt;
  // The same 64 bits are read by the sign of their type: all ones is -1 in a signed type and the
  // maximum in unsigned long.
  Wide value = isSigned(constant->type) ? Wide(static_cast<std::int64_t>(constant->bits))
                                        : Wide(constant->bits);
  return integer(wrap(value, constant->type), promoted(constant->type));
}

}  // namespace

std::optional<std::string> unescape(std::string_view quoted) {
  std::string bytes;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (++i == quoted.size()) return std::nullopt;
    c = quoted[i];
    // The two strings run in step: the character at one place in kFrom stands for the byte at that
    // place in kTo.
    static constexpr std::string_view kFrom = "abfnrtv\\'\"?", kTo = "\a\b\f\n\r\t\v\\'\"?";
    if (std::size_t known = kFrom.find(c); known != std::string_view::npos) {
      bytes += kTo[known];
    } else if (c >= '0' && c <= '7') {
      unsigned value = 0;
      // An octal escape ends after three digits, so "\1234" is the byte 0123 and then a 4.
      std::size_t end = std::min(quoted.size(), i + 3);
      for (; i < end && quoted[i] >= '0' && quoted[i] <= '7'; ++i)
        value = value * 8 + static_cast<unsigned>(quoted[i] - '0');
      // Back onto the last digit, since the outer loop steps forward itself.
      --i;
      if (value > 0xFF) return std::nullopt;
      bytes += static_cast<char>(value);
    } else if (c == 'x') {
      unsigned value = 0;
      std::size_t start = ++i;
      for (; i < quoted.size() && digitValue(quoted[i]) < 16; ++i) {
        value = value * 16 + static_cast<unsigned>(digitValue(quoted[i]));
        // Hexadecimal escapes have no limit on digits, so the range is tested in each round,
        // before the value can overflow; \x0041 still passes as 0x41.
        if (value > 0xFF) return std::nullopt;
      }
      if (i == start) return std::nullopt;
      --i;
      bytes += static_cast<char>(value);
    } else {
      return std::nullopt;  // \u, \U and the compilers' own (\e) are not read
    }
  }
  return bytes;
}

std::optional<Constant> evaluate(const std::vector<std::string_view>& spellings,
                                 MacroValue::Unit& unit) {
  std::optional<Value> value = Parser(spellings, unit).whole();
  if (!value) return std::nullopt;
  Constant constant;
  constant.kind = value->kind;
  if (value->kind == Constant::Kind::Integer) {
    // Only the 64 bits are kept: 18446744073709551615u is stored as -1, and `isUnsigned` tells how
    // to read it.
    constant.integer = static_cast<std::int64_t>(static_cast<std::uint64_t>(value->integer));
    constant.isUnsigned = !isSigned(value->type);
  }
  constant.real = value->real;
  constant.text = std::move(value->text);
  return constant;
}

}  // namespace CExpression
