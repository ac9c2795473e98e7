#include "export/include_restore.hpp"

#include "export/header_builder.hpp"
#include "util/text.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace IncludeRestore {

namespace {

// A name as the file holds it (HeaderBuilder::encode): characters beyond
// U+00FF are not in the file, so a name is matched by what the file can
// tell of it. Plain ASCII, nearly every name, is its own form.
std::string_view fileForm(const std::string& name, std::deque<std::string>& kept) {
  if (Text::isAscii(name)) return name;
  return kept.emplace_back(HeaderBuilder::encode(name));
}

// Whether the file holds `name`, a row's, as `form`.
bool heldAs(const std::string& name, std::string_view form) {
  return Text::isAscii(name) ? name == form : HeaderBuilder::encode(name) == form;
}

}  // namespace

bool Plan::keepsDeclaration(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= bound.size()) return true;
  return bound[row] != Bound::Yes;
}

// The rows by the names the bindings hold, for the bindings not found on
// the row after the one before: each bound name a slot, its rows chained
// in list order. Made at most once per restore.
class Matcher::Index {
 public:
  Index(const std::vector<std::string_view>& forms, const std::vector<FunctionRow>& rows) {
    std::unordered_map<std::string_view, int> slotOf;
    slotOf.reserve(forms.size());
    bindingSlot_.reserve(forms.size());
    for (std::string_view form : forms) {
      auto [at, added] = slotOf.try_emplace(form, static_cast<int>(first_.size()));
      if (added) first_.push_back(-1);
      bindingSlot_.push_back(at->second);
    }
    std::vector<int> last(first_.size(), -1);
    after_.assign(rows.size(), -1);
    std::deque<std::string> encoded;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      auto at = slotOf.find(fileForm(rows[i].name, encoded));
      if (at == slotOf.end()) continue;
      int slot = at->second;
      (last[slot] < 0 ? first_[slot] : after_[last[slot]]) = i;
      last[slot] = i;
    }
    told_.assign(first_.size(), false);
  }

  // Of the rows of binding `b`'s name, the first not yet taken that lies
  // below `previous`: the file's bindings are in the order of the rows they
  // were written from. Failing that the first not taken at all; -1 when
  // all are.
  int untakenRow(std::size_t b, const std::vector<Plan::Bound>& bound, int previous) const {
    int fallback = -1;
    for (int row = first_[bindingSlot_[b]]; row >= 0; row = after_[row]) {
      if (bound[row] != Plan::Bound::No) continue;
      if (row > previous) return row;
      if (fallback < 0) fallback = row;
    }
    return fallback;
  }

  // Tells a binding of `b`'s name that found no row: missing when the
  // library lists the name nowhere, surplus when every row of it is taken;
  // each name once.
  void tellUnbound(std::size_t b, const std::string& name, Plan& plan) {
    const int slot = bindingSlot_[b];
    if (told_[slot]) return;
    told_[slot] = true;
    (first_[slot] < 0 ? plan.missing : plan.surplus).push_back(name);
  }

 private:
  std::vector<int> bindingSlot_;  // per binding
  std::vector<int> first_;        // per slot, its first row; -1 for none
  std::vector<int> after_;        // per row, the next row of its slot
  std::vector<bool> told_;        // per slot
};

Matcher::Matcher(const std::vector<IncludeReader::Binding>& bindings) : bindings_(bindings) {
  form_.reserve(bindings.size());
  for (const IncludeReader::Binding& binding : bindings)
    form_.push_back(fileForm(binding.name, encoded_));
}

Plan Matcher::restore(std::vector<FunctionRow>& rows) const {
  Plan plan;
  plan.bound.assign(rows.size(), Plan::Bound::No);
  plan.rowOf.reserve(bindings_.size());
  std::optional<Index> index;
  int previous = -1;  // the row the binding before restored
  for (std::size_t b = 0; b < bindings_.size(); ++b) {
    const IncludeReader::Binding& binding = bindings_[b];
    // The row right after the one before is the first below it: when it is
    // free and of the binding's name, it is the row the index would give.
    int row = previous + 1;
    if (row >= static_cast<int>(rows.size()) || plan.bound[row] != Plan::Bound::No ||
        !heldAs(rows[row].name, form_[b])) {
      if (!index) index.emplace(form_, rows);
      row = index->untakenRow(b, plan.bound, previous);
    }
    plan.rowOf.push_back(row);
    if (row < 0) {
      index->tellUnbound(b, binding.name, plan);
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
