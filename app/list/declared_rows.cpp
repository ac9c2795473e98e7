#include "app/list/declared_rows.hpp"

#include <algorithm>

void DeclaredRows::add(std::shared_ptr<const CDeclarations::Declarations> declarations,
                       const std::vector<Row>& rows) {
  if (!declarations || rows.empty()) return;
  const auto header = static_cast<std::uint32_t>(headers_.size());
  headers_.push_back(std::move(declarations));
  for (const Row& row : rows) marks_[row.row] = {header, row.binding};
  dropUnused();
}

void DeclaredRows::clear() {
  std::vector<std::shared_ptr<const CDeclarations::Declarations>>().swap(headers_);
  std::unordered_map<int, Mark>().swap(marks_);
}

void DeclaredRows::dropUnused() {
  std::vector<bool> used(headers_.size(), false);
  for (const auto& [row, mark] : marks_) used[mark.header] = true;
  if (std::all_of(used.begin(), used.end(), [](bool u) { return u; })) return;
  // Renumbered in their order, so that the export meets them as read.
  std::vector<std::uint32_t> renumbered(headers_.size());
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    renumbered[i] = next;
    if (!used[i]) continue;
    if (next != i) headers_[next] = std::move(headers_[i]);
    ++next;
  }
  headers_.resize(next);
  for (auto& [row, mark] : marks_) mark.header = renumbered[mark.header];
}

std::vector<HeaderBuilder::Declared> DeclaredRows::declared(
    const std::vector<FunctionRow>& rows) const {
  std::vector<HeaderBuilder::Declared> found;
  if (marks_.empty()) return found;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].ticked) continue;
    auto mark = marks_.find(static_cast<int>(i));
    if (mark == marks_.end()) continue;
    const CDeclarations::Declarations& header = *headers_[mark->second.header];
    auto function = header.functions.find(rows[i].name);
    if (function == header.functions.end()) continue;
    found.push_back({i, {&header, &function->second, rows[i].name, mark->second.binding}});
  }
  return found;
}
