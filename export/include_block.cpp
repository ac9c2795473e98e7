#include "export/include_block.hpp"

#include "export/c_type_text.hpp"

namespace IncludeBlock {

std::string comment(const Bound& bound) {
  return "; " + bound.function->declaration + "\r\n";
}

std::string text(const std::vector<Bound>& bound) {
  if (bound.empty()) return {};
  std::string block;
  const CDeclarations::Declarations* last = nullptr;
  CTypeText::Names names;
  for (const Bound& each : bound) {
    if (each.header == last) continue;
    last = each.header;
    block += "; From the C header " + each.header->header + "\r\n";
    CTypeText::append(block, *each.header, bound, names);
  }
  return block + "\r\n";
}

}  // namespace IncludeBlock
