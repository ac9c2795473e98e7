#include "export/include_block.hpp"

namespace IncludeBlock {

std::string comment(const Bound& bound) {
  return "; " + bound.function->declaration + "\r\n";
}

std::string text(const std::vector<Bound>& bound) {
  if (bound.empty()) return {};
  std::string block;
  const CDeclarations::Declarations* last = nullptr;
  for (const Bound& each : bound) {
    if (each.header == last) continue;
    last = each.header;
    block += "; From the C header " + each.header->header + "\r\n";
  }
  return block + "\r\n";
}

}  // namespace IncludeBlock
