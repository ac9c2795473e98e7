#include "export/constant_text.hpp"

#include "cheader/type_table.hpp"
#include "util/purebasic_names.hpp"
#include "util/text.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <tuple>
#include <unordered_set>

namespace ConstantText {

using CDeclarations::Constant;

namespace {

// The integer as PureBasic reads it, and what follows the line's end: the
// C value, where the written form does not show it.
std::pair<std::string, std::string> integerText(const Constant& constant) {
  std::uint64_t bits = static_cast<std::uint64_t>(constant.integer);
  bool beyondQuad = constant.isUnsigned ? bits > std::uint64_t(INT64_MAX) : constant.integer == INT64_MIN;
  if (!beyondQuad) {
    return {constant.isUnsigned ? std::to_string(bits) : std::to_string(constant.integer), ""};
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "$";
  for (int shift = 60; shift >= 0; shift -= 4) hex += kHex[(bits >> shift) & 15];
  std::string value = constant.isUnsigned ? std::to_string(bits) : std::to_string(constant.integer);
  return {hex, " ; " + value + (constant.isUnsigned ? " (unsigned, the same 64 bits)" : "")};
}

// The shortest decimal of `real` that reads back as it, with a point so that
// PureBasic reads a floating-point number, and an exponent without "+" or
// leading zeros ("1.0e300", "2.5e-3").
std::string realText(double real) {
  char digits[64];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, real);
  std::string text(digits, error == std::errc() ? end : digits);
  std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e), exponent;
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  if (e == std::string::npos) return mantissa;
  exponent = text.substr(e + 1);
  bool negative = exponent[0] == '-';
  std::size_t first = exponent.find_first_not_of("+-0");
  return mantissa + "e" + (negative ? "-" : "") +
         (first == std::string::npos ? "0" : exponent.substr(first));
}

// The escape of `c` in a ~"..." string, or 0 when it has none.
char escapeOf(char32_t c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
  }
}

// One run of characters between Chr() terms as a literal: plain where it
// needs no escape (a backslash is itself there), else ~"..." with them.
std::string literal(std::u32string_view run, std::string_view bytes) {
  bool escaped = false;
  for (char32_t c : run) escaped = escaped || (c != '\\' && escapeOf(c));
  if (!escaped) {
    // Appended rather than "literal" + string, which GCC 12 warns about in
    // release builds (a false -Wrestrict).
    std::string plain = "\"";
    plain += bytes;
    plain += '"';
    return plain;
  }
  std::string out = "~\"";
  std::size_t at = 0;
  for (char32_t c : run) {
    std::size_t length = Text::decodeAt(bytes, at).length;
    if (char escape = escapeOf(c)) {
      out += '\\';
      out += escape;
    } else {
      out.append(bytes.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

// The string as PureBasic constant text, or nullopt when the file cannot
// carry it.
std::optional<std::string> stringText(std::string_view text) {
  std::vector<std::string> terms;
  std::u32string run;
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < text.size();) {
    Text::Decoded decoded = Text::decodeAt(text, at);
    char32_t c = decoded.character;
    if (decoded.length == 0 || c == 0 || c > 0xFF) return std::nullopt;
    if ((c < 0x20 || c == 0x7F) && !escapeOf(c)) {
      if (!run.empty()) terms.push_back(literal(run, text.substr(runStart, at - runStart)));
      terms.push_back("Chr(" + std::to_string(static_cast<unsigned>(c)) + ")");
      run.clear();
    } else {
      if (run.empty()) runStart = at;
      run += c;
    }
    at += decoded.length;
  }
  if (!run.empty() || terms.empty()) terms.push_back(literal(run, text.substr(runStart)));
  std::string out = terms[0];
  for (std::size_t i = 1; i < terms.size(); ++i) out += " + " + terms[i];
  return out;
}

}  // namespace

void append(std::string& block, const std::vector<Constant>& constants,
            std::unordered_map<std::string, std::string>& written) {
  std::vector<const Constant*> distinct;
  std::vector<std::string> cNames;
  std::unordered_set<std::string_view> given;
  for (const Constant& constant : constants) {
    if (!given.insert(constant.name).second) continue;
    distinct.push_back(&constant);
    cNames.push_back(constant.name);
  }
  std::vector<std::string> names = TypeTable::parameterNames(cNames);
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const Constant& constant = *distinct[i];
    const std::string& name = names[i];
    // A macro's own C name is not kept: a later constant of the same name,
    // in any case, is another one.
    if (!written.try_emplace(PureBasicNames::folded(name)).second) continue;
    std::string value, after;
    if (constant.kind == Constant::Kind::Integer) {
      std::tie(value, after) = integerText(constant);
    } else if (constant.kind == Constant::Kind::Real) {
      value = realText(constant.real);
    } else if (std::optional<std::string> text = stringText(constant.text)) {
      value = std::move(*text);
    } else {
      block += "; #" + name + " is not written: its text holds a NUL or a character outside ISO-8859-1\r\n";
      continue;
    }
    appendGuarded(block, name, value, after);
  }
}

void appendGuarded(std::string& block, const std::string& name, const std::string& value,
                   const std::string& after) {
  block += "CompilerIf Not Defined(" + name + ", #PB_Constant) : #" + name + " = " + value +
           " : CompilerEndIf" + after + "\r\n";
}

}  // namespace ConstantText
