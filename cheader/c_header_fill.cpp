#include "cheader/c_header_fill.hpp"

#include "cheader/fill_report.hpp"
#include "util/unique.hpp"

#include <glib.h>
#include <malloc.h>

#include <string_view>
#include <unordered_set>

namespace CHeaderFill {

namespace {

FillReport::Unreadable why(CDeclarations::Status status) {
  using CDeclarations::Status;
  switch (status) {
    case Status::Missing: return FillReport::Unreadable::Missing;
    case Status::Empty: return FillReport::Unreadable::Empty;
    case Status::NotText: return FillReport::Unreadable::NotText;
    case Status::NoLibclang: return FillReport::Unreadable::NoLibclang;
    case Status::NoReader: return FillReport::Unreadable::NoReader;
    case Status::NoAnswer:
    case Status::Stopped: return FillReport::Unreadable::NoAnswer;
    case Status::OverLimits: return FillReport::Unreadable::OverLimits;
    case Status::TooLong: return FillReport::Unreadable::TooLong;
    case Status::Read:
    case Status::Unparsed: break;
  }
  return FillReport::Unreadable::Unparsed;
}

// A row the user has not touched since the import made it.
bool asImported(const FunctionRow& row) {
  return row.parameters.empty() && row.returnType == kImportedReturnType;
}

RowChange change(int row, const CDeclarations::Prototype& prototype) {
  std::vector<std::string> written;
  written.reserve(prototype.parameters.size());
  for (const auto& parameter : prototype.parameters) written.push_back(parameter.name);
  std::vector<std::string> names = TypeTable::parameterNames(written);

  RowChange made;
  made.row = row;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) made.parameters += ',';
    made.parameters += TypeTable::parameter(prototype.parameters[i].type, names[i]);
  }
  made.returnType = TypeTable::returnType(prototype.result);
  return made;
}

// What the list keeps of a reading for the export: the declarations with
// only the functions of the rows it names (changed, variadic, unbindable),
// so that a header read for a long list keeps no more than those rows
// need; `header` named by its absolute path.
std::shared_ptr<const CDeclarations::Declarations> kept(
    CDeclarations::Declarations declarations, const std::string& header,
    const std::vector<FunctionRow>& rows, const std::vector<RowChange>& changes,
    const std::vector<int>& variadic, const std::vector<int>& unbindable) {
  std::unordered_set<std::string_view> named;
  named.reserve(changes.size() + variadic.size() + unbindable.size());
  for (const RowChange& change : changes) named.insert(rows[change.row].name);
  for (const std::vector<int>* list : {&variadic, &unbindable})
    for (int row : *list) named.insert(rows[row].name);
  std::erase_if(declarations.functions,
                [&](const auto& function) { return !named.count(function.first); });
  if (declarations.header.empty()) {
    GCharPtr absolute(g_canonicalize_filename(header.c_str(), nullptr));
    declarations.header = absolute.get();
  }
  return std::make_shared<const CDeclarations::Declarations>(std::move(declarations));
}

// What a reading's functions tell of `rows`: the message's counts, the
// rows' changes and the rows that stay as they are for want of a binding.
struct Tally {
  FillReport::Counts counts;
  std::vector<RowChange> changes;
  std::vector<int> variadic, unbindable;
  bool declared = false;  // the reading declares a function of the rows
};

// Needs only the reading's functions and its error count, so that it can be
// worked out before the rest of the answer has come.
Tally tally(const CDeclarations::Reading& reading, const std::string& header,
            const std::vector<FunctionRow>& rows) {
  Tally made;
  FillReport::Counts& counts = made.counts;
  counts.header = shownName(header);
  counts.rows = static_cast<int>(rows.size());
  counts.errors = reading.errors;
  made.changes.reserve(reading.functions.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto found = reading.functions.find(rows[i].name);
    if (found == reading.functions.end()) {
      // Only the names the box gives are kept: a small header read for a
      // large library leaves most of its rows undeclared.
      if (asImported(rows[i])) {
        if (counts.undeclared.size() < FillReport::kNamed)
          counts.undeclared.push_back(rows[i].name);
        else
          ++counts.undeclaredMore;
      }
      continue;
    }
    made.declared = true;
    if (!asImported(rows[i])) {
      ++counts.kept;
    } else if (found->second.invalid) {
      counts.invalid.push_back(rows[i].name);
    } else if (!found->second.bindable()) {
      counts.unbindable.push_back(rows[i].name);
      (found->second.variadic ? made.variadic : made.unbindable).push_back(static_cast<int>(i));
    } else {
      made.changes.push_back(change(static_cast<int>(i), found->second));
      ++counts.filled;
    }
  }
  return made;
}

// The filling a reading that was read tells for `rows`, of which `counted`
// is the tally.
Filling filled(Tally counted, CDeclarations::Reading& reading, const std::string& header,
               const std::vector<FunctionRow>& rows) {
  if (!counted.declared)
    return {false, FillReport::noneDeclared(counted.counts.header, reading.errors)};
  Filling filling(true, FillReport::info(counted.counts), std::move(counted.changes));
  filling.declarations = kept(std::move(reading.declarations), header, rows, filling.changes,
                              counted.variadic, counted.unbindable);
  filling.variadic = std::move(counted.variadic);
  filling.unbindable = std::move(counted.unbindable);
  return filling;
}

Filling fillFrom(Pending pending, const std::vector<FunctionRow>& rows) {
  std::unordered_set<std::string_view> wanted;
  wanted.reserve(rows.size());
  for (const auto& row : rows) wanted.insert(row.name);

  const std::string& header = pending.header;
  const std::vector<std::string>& flags = pending.flags;
  // Worked out from the functions while the reader reads the constants, and
  // kept once the whole answer stands.
  std::optional<Tally> early;
  ReaderProcess::Answered answered(
      std::move(pending.asking), wanted,
      [&](const CDeclarations::Reading& functions) { early = tally(functions, header, rows); });
  if (answered.confirm() && answered.reading().status == CDeclarations::Status::Read) {
    CDeclarations::Reading& reading = answered.reading();
    Filling filling = filled(early ? std::move(*early) : tally(reading, header, rows), reading,
                             header, rows);
    filling.answered = answered.answeredAt();
    return filling;
  }
  CDeclarations::Reading reading = std::move(answered.reading());
  if (reading.status == CDeclarations::Status::Unparsed && !flags.empty())
    reading = ReaderProcess::read(header, PackageFlags::preprocessorFlags(flags), wanted,
                                 pending.stopper,
                                 pending.wantedNames ? &*pending.wantedNames : nullptr);
  if (reading.status == CDeclarations::Status::Stopped) return {};
  if (reading.status != CDeclarations::Status::Read)
    return {false, FillReport::unreadable(shownName(header), why(reading.status))};
  return filled(tally(reading, header, rows), reading, header, rows);
}

}  // namespace

std::string shownName(const std::string& path) {
  GCharPtr name(g_filename_display_basename(path.c_str()));
  return name.get();
}

Library library(const std::string& libraryPath) {
  return {libraryPath, PackageFlags::find(PackageFlags::linkName(libraryPath))};
}

std::string namesOf(const std::vector<FunctionRow>& rows) {
  std::size_t size = 0;
  for (const FunctionRow& row : rows) size += row.name.size() + 1;
  std::string names;
  names.reserve(size);
  for (const FunctionRow& row : rows) {
    names += row.name;
    names += '\n';
  }
  return names;
}

Pending start(const Library& library, const std::string& header,
              std::optional<std::string> wantedNames, ReaderProcess::Waiting* spare) {
  std::vector<std::string> flags =
      library.package ? library.package->cflags : std::vector<std::string>{};
  auto stopper = std::make_shared<ReaderProcess::Stopper>();
  ReaderProcess::Asking asking = ReaderProcess::start(
      header, flags, stopper, wantedNames ? &*wantedNames : nullptr, spare);
  return {header, std::move(flags), std::move(asking), std::move(stopper),
          std::move(wantedNames)};
}

Filling finish(Pending pending, const std::vector<FunctionRow>& rows) {
  Filling filling = fillFrom(std::move(pending), rows);
  // The reader's answer (a megabyte for a toolkit's header) and the
  // prototypes read from it were freed in blocks the heap keeps; hand the
  // pages back, so that the program's size returns to what it was.
  malloc_trim(0);
  return filling;
}

Filling fill(const std::vector<FunctionRow>& rows, const std::string& libraryPath,
             const std::string& header) {
  // The reader loads libclang while the library's package is looked up.
  ReaderProcess::Waiting spare = ReaderProcess::prepare();
  return finish(start(library(libraryPath), header, namesOf(rows), &spare), rows);
}

std::string startingFolder(const Library& library) {
  if (library.package && !library.package->includeFolder.empty())
    return library.package->includeFolder;
  return "/usr/include/";
}

std::string startingFolder(const std::string& libraryPath) {
  return startingFolder(library(libraryPath));
}

void apply(const Filling& filling, std::vector<FunctionRow>& rows) {
  for (const RowChange& change : filling.changes) {
    rows[change.row].parameters = change.parameters;
    if (change.returnType) rows[change.row].returnType = *change.returnType;
  }
}

}  // namespace CHeaderFill
