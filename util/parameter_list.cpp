/*
 * Judges the text from left to right and stops at the first complaint. The list is cut at commas
 * outside strings, and each trimmed piece is split at its first "=" and then at its first "." to
 * check default value, name and type in that order. A name that passes is handed back to the loop
 * over the list, which keeps the folded names seen so far to find a repeat. The pieces are views
 * into the caller's text.
 */
#include "util/parameter_list.hpp"

#include "util/purebasic_names.hpp"

#include <array>
#include <cctype>
#include <set>
#include <vector>

namespace ParameterList {

namespace {

constexpr std::array<std::string_view, 11> kNativeTypes = {"b", "a", "c", "w", "u", "l",
                                                           "i", "q", "f", "d", "s"};
constexpr std::array<std::string_view, 5> kPseudotypes = {"p-ascii", "p-utf8", "p-unicode",
                                                          "p-bstr", "p-variant"};

using PureBasicNames::folded;

// A name a variable may take: the name alphabet, not starting with a digit.
bool isName(std::string_view text) {
  // The empty test comes first: it guards text[0], and PureBasicNames::isName accepts an empty
  // text.
  return !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])) &&
         PureBasicNames::isName(text);
}

// Only `word` is folded, so the entries of `words` must be in lower case: "P-UTF8" then matches
// "p-utf8".
bool oneOf(std::string_view word, auto const& words) {
  std::string lower = folded(word);
  for (std::string_view known : words)
    if (lower == known) return true;
  return false;
}

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Built piece by piece: GCC 12 takes a literal joined to a string in an
// optimised build for an overlapping copy and warns of it.
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// A default value: a number, a constant or a string in double quotes.
bool isDefaultValue(std::string_view value) {
  if (value.empty()) return false;
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (value.front() == '"')
    return value.size() >= 2 && value.back() == '"' &&
           value.substr(1, value.size() - 2).find('"') == std::string_view::npos;
  if (value.front() == '#') return isName(value.substr(1));
  std::size_t pos = value.front() == '-' || value.front() == '+' ? 1 : 0;
  // substr, not value[pos]: for a lone "-" pos equals the size, and substr then gives an empty
  // view.
  if (value.substr(pos, 1) == "$" || value.substr(pos, 1) == "%") {
    std::string_view digits = value.substr(pos + 1);
    if (digits.empty()) return false;
    for (char c : digits)
      if (!std::isxdigit(static_cast<unsigned char>(c)) || (value[pos] == '%' && c > '1'))
        return false;
    return true;
  }
  bool digit = false, point = false;
  // ".5" and "5." pass, "." fails for want of a digit, and "1.2.3" fails at its second point.
  for (; pos < value.size(); ++pos) {
    char c = value[pos];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// Where the parameter that begins at `start` ends: the next comma outside
// a string, or npos.
std::size_t endOf(std::string_view text, std::size_t start) {
  // A quote left open hides every later comma, so the rest of the text becomes one parameter.
  bool inString = false;
  for (std::size_t pos = start; pos < text.size(); ++pos) {
    if (text[pos] == '"') inString = !inString;
    if (text[pos] == ',' && !inString) return pos;
  }
  return std::string_view::npos;
}

// The problem with one parameter; its name is given back in `name`.
std::optional<std::string> problemOf(std::string_view parameter, std::string_view& name) {
  std::string_view declared = parameter;
  // The first "=" divides; later ones belong to the value, as in s = "a=b".
  std::size_t equals = parameter.find('=');
  if (equals != std::string_view::npos) {
    declared = trimmed(parameter.substr(0, equals));
    std::string_view value = trimmed(parameter.substr(equals + 1));
    if (!isDefaultValue(value))
      return quoted(parameter) + ": " + quoted(value) +
             " is not a default value (a number, a #constant or a \"string\").";
  }
  bool pointer = !declared.empty() && declared.front() == '*';
  std::string_view rest = pointer ? declared.substr(1) : declared;
  std::size_t dot = rest.find('.');
  std::string_view bare = rest.substr(0, dot);
  if (!isName(bare))
    return quoted(parameter) +
           " is not a parameter: a name holds only letters, digits and _, and does not begin "
           "with a digit.";
  if (PureBasicNames::isKeyword(bare))
    return quoted(std::string(bare)) + " is a PureBasic keyword and cannot name a parameter.";
  // Set without the "*" and before the type is checked; the caller relies on it whenever no
  // problem is returned.
  name = bare;
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view type = rest.substr(dot + 1);
  if (pointer) {
    // "*p.l" fails as a native type, "*p.p-utf8" because "-" cannot stand in a name.
    if (!isName(type) || oneOf(type, kNativeTypes))
      return quoted(parameter) +
             ": a pointer parameter takes no type suffix, only a structure's name (*p.Point).";
    return std::nullopt;
  }
  if (oneOf(type, kNativeTypes) || oneOf(type, kPseudotypes)) return std::nullopt;
  return quoted(parameter) + ": " + quoted(type) +
         " is not a type of a parameter (b, a, c, w, u, l, i, q, f, d, s, or a pseudotype "
         "such as p-utf8).";
}

}  // namespace

std::optional<std::string> problem(std::string_view text) {
  // Must precede the loop, where an empty piece is an error: a blank list is valid, "a," is not.
  if (trimmed(text).empty()) return std::nullopt;
  std::set<std::string> names;
  for (std::size_t start = 0;;) {
    std::size_t comma = endOf(text, start);
    // Without a further comma the count is still larger than what remains, and substr cuts it to
    // the end.
    std::string_view parameter = trimmed(text.substr(start, comma - start));
    if (parameter.empty()) return std::string("The list holds an empty parameter.");
    std::string_view name;
    if (auto found = problemOf(parameter, name)) return found;
    // Folded and without the star, "Foo, *foo" counts as one name twice.
    if (!names.insert(folded(name)).second)
      return quoted(name) + " names two parameters (names are the same in any case).";
    if (comma == std::string_view::npos) return std::nullopt;
    start = comma + 1;
  }
}

}  // namespace ParameterList
