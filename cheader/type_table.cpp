#include "cheader/type_table.hpp"

#include "util/purebasic_names.hpp"

#include <cstddef>
#include <unordered_map>

namespace TypeTable {

namespace {

// The positions of the names that occur more than once, compared as the
// language compares names.
std::vector<bool> repeated(const std::vector<std::string>& names) {
  using PureBasicNames::folded;
  std::unordered_map<std::string, int> uses;
  for (const auto& name : names) ++uses[folded(name)];
  std::vector<bool> marks;
  marks.reserve(names.size());
  for (const auto& name : names) marks.push_back(uses[folded(name)] > 1);
  return marks;
}

}  // namespace

std::string parameter(CType type, const std::string& name) {
  switch (type) {
    case CType::Bool:
    case CType::UnsignedChar: return name + ".a";
    case CType::Char: return name + ".b";
    case CType::Short: return name + ".w";
    case CType::UnsignedShort: return name + ".u";
    case CType::Int: return name + ".l";
    case CType::Long: return name + ".i";
    case CType::LongLong: return name + ".q";
    case CType::Float: return name + ".f";
    case CType::Double: return name + ".d";
    case CType::Text: return name + ".p-utf8";
    case CType::Pointer: return "*" + name;
    case CType::Void:
    case CType::Unbindable: break;
  }
  return name;
}

std::optional<std::string> returnType(CType type) {
  switch (type) {
    case CType::Bool:
    case CType::UnsignedChar:
    case CType::Char: return "Byte";
    case CType::Short: return "Word";
    case CType::UnsignedShort: return "Char";
    case CType::Int: return "Long";
    case CType::Long:
    case CType::Text:
    case CType::Pointer: return "Integer";
    case CType::LongLong: return "Quad";
    case CType::Float: return "Float";
    case CType::Double: return "Double";
    case CType::Void:
    case CType::Unbindable: break;
  }
  return std::nullopt;
}

std::vector<std::string> parameterNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) {
      out.push_back(std::string("p").append(std::to_string(i + 1)));
      continue;
    }
    std::string name = PureBasicNames::identifier(names[i]);
    name += PureBasicNames::keywordSuffix(name);
    out.push_back(std::move(name));
  }
  // A position makes a name distinct from the others of its spelling; it can
  // still meet a name that was written that way ("a" twice beside "a2"), so
  // the marking goes on until no name repeats. Each round lengthens every
  // clashing name, and positions differ, so it ends.
  for (std::vector<bool> marks = repeated(out);;) {
    bool any = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (!marks[i]) continue;
      out[i] += std::to_string(i + 1);
      any = true;
    }
    if (!any) break;
    marks = repeated(out);
  }
  return out;
}

}  // namespace TypeTable
