#include "export/include_block.hpp"

#include "export/c_type_text.hpp"
#include "export/constant_text.hpp"
#include "export/include_lines.hpp"
#include "util/text.hpp"

#include <unordered_set>

namespace IncludeBlock {

std::string comment(const Bound& bound) {
  std::string line = "; ";
  if (bound.binding == Bound::Binding::Variadic) line += "variadic: ";
  if (bound.binding == Bound::Binding::Unbindable) line += "cannot be bound by a prototype: ";
  Text::appendOnOneLine(line, bound.function->declaration);
  return line + "\r\n";
}

std::string text(const std::vector<Bound>& bound) {
  if (bound.empty()) return {};
  std::string block;
  // Each header once, where its first row comes, whatever rows of other
  // headers lie between its own.
  std::unordered_set<const CDeclarations::Declarations*> written;
  CTypeText::Names names;
  for (const Bound& each : bound) {
    if (!written.insert(each.header).second) continue;
    block += IncludeLines::kHeaderHeading;
    block += each.header->header + "\r\n";
    // The macros first, then the enumerators: one namespace of constants.
    ConstantText::append(block, each.header->constants, names.constants);
    CTypeText::append(block, *each.header, bound, names);
  }
  return block + "\r\n";
}

}  // namespace IncludeBlock
