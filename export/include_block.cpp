#include "export/include_block.hpp"

#include "export/constant_text.hpp"

#include <unordered_set>

namespace IncludeBlock {

std::string comment(const Bound& bound) {
  return "; " + bound.function->declaration + "\r\n";
}

std::string text(const std::vector<Bound>& bound) {
  if (bound.empty()) return {};
  std::string block;
  const CDeclarations::Declarations* last = nullptr;
  std::unordered_set<std::string> constants;  // the names written, folded
  for (const Bound& each : bound) {
    if (each.header == last) continue;
    last = each.header;
    block += "; From the C header " + each.header->header + "\r\n";
    ConstantText::append(block, each.header->constants, constants);
  }
  return block + "\r\n";
}

}  // namespace IncludeBlock
