#include "export/include_restore.hpp"

#include "export/header_builder.hpp"

#include <string_view>

namespace IncludeRestore {

namespace {

// A name as the file holds it (HeaderBuilder::encode): characters beyond
// U+00FF are not in the file, so a name is matched by what the file can
// tell of it. Plain ASCII, nearly every name, is its own form.
std::string_view fileForm(const std::string& name, std::deque<std::string>& kept) {
  for (unsigned char c : name)
    if (c >= 0x80) return kept.emplace_back(HeaderBuilder::encode(name));
  return name;
}

// Of the rows chained from `row`, the first not yet taken that lies below
// `previous`: the file's bindings are in the order of the rows they were
// written from. Failing that the first not taken at all; -1 when all are.
int untakenRow(int row, const std::vector<int>& after, const std::vector<Plan::Bound>& bound,
               int previous) {
  int fallback = -1;
  for (; row >= 0; row = after[row]) {
    if (bound[row] != Plan::Bound::No) continue;
    if (row > previous) return row;
    if (fallback < 0) fallback = row;
  }
  return fallback;
}

}  // namespace

bool Plan::keepsDeclaration(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= bound.size()) return true;
  return bound[row] != Bound::Yes;
}

Matcher::Matcher(const std::vector<IncludeReader::Binding>& bindings) : bindings_(bindings) {
  slotOf_.reserve(bindings.size());
  bindingSlot_.reserve(bindings.size());
  for (const IncludeReader::Binding& binding : bindings) {
    auto [at, added] = slotOf_.try_emplace(fileForm(binding.name, encoded_), slots_);
    if (added) ++slots_;
    bindingSlot_.push_back(at->second);
  }
}

Plan Matcher::restore(std::vector<FunctionRow>& rows) const {
  Plan plan;
  plan.bound.assign(rows.size(), Plan::Bound::No);
  plan.rowOf.reserve(bindings_.size());
  // Per bound name, its rows chained in list order.
  std::vector<int> first(slots_, -1), last(slots_, -1), after(rows.size(), -1);
  std::deque<std::string> encoded;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    auto at = slotOf_.find(fileForm(rows[i].name, encoded));
    if (at == slotOf_.end()) continue;
    int slot = at->second;
    (last[slot] < 0 ? first[slot] : after[last[slot]]) = i;
    last[slot] = i;
  }
  std::vector<bool> told(slots_, false);
  int previous = -1;  // the row the binding before restored
  for (std::size_t b = 0; b < bindings_.size(); ++b) {
    const IncludeReader::Binding& binding = bindings_[b];
    const int slot = bindingSlot_[b];
    int row = untakenRow(first[slot], after, plan.bound, previous);
    plan.rowOf.push_back(row);
    if (row < 0) {
      if (!told[slot]) (first[slot] < 0 ? plan.missing : plan.surplus).push_back(binding.name);
      told[slot] = true;
      continue;
    }
    previous = row;
    FunctionRow& restored = rows[row];
    restored.ticked = true;
    restored.parameters = binding.parameters;
    restored.returnType = binding.returnType;
    plan.bound[row] = binding.commented ? Plan::Bound::WithComment : Plan::Bound::Yes;
    ++plan.restored;
  }
  return plan;
}

Plan restore(std::vector<FunctionRow>& rows, const std::vector<IncludeReader::Binding>& bindings) {
  return Matcher(bindings).restore(rows);
}

std::string firstTen(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 10;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kShown) text += ", and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

std::string report(const std::string& fileName, const Plan& plan,
                   const std::vector<UnreadHeader>& unread) {
  std::string text = "Restored " + std::to_string(plan.restored) +
                     (plan.restored == 1 ? " row" : " rows") + " from " + fileName + ".";
  if (!plan.missing.empty())
    text += "\nThe library no longer defines " + std::to_string(plan.missing.size()) +
            (plan.missing.size() == 1 ? " function" : " functions") +
            " the file binds: " + firstTen(plan.missing) + ".";
  if (!plan.surplus.empty())
    text += "\nThe file binds more often than the library lists them: " + firstTen(plan.surplus) +
            ".";
  for (const UnreadHeader& header : unread)
    text += "\nThe C header " + header.header + " could not be read: " + header.why;
  return text;
}

}  // namespace IncludeRestore
