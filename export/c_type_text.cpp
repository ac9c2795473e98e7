#include "export/c_type_text.hpp"

#include "cheader/type_table.hpp"
#include "export/constant_text.hpp"
#include "util/purebasic_names.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace CTypeText {

using CDeclarations::Callback;
using CDeclarations::Declarations;
using CDeclarations::Enum;
using CDeclarations::Field;
using CDeclarations::Function;
using CDeclarations::Record;
using CDeclarations::TypeUse;
using TypeTable::CType;
using Kind = TypeUse::Kind;

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::uint64_t kPointerSize = 8;

std::uint64_t roundUp(std::uint64_t value, std::uint64_t align) {
  return align > 1 ? (value + align - 1) / align * align : value;
}

// The bytes of a table type in a structure, as PureBasic lays it out on
// x86-64; 0 for one no field holds.
std::uint64_t sizeOf(CType type) {
  switch (type) {
    case CType::Bool:
    case CType::UnsignedChar:
    case CType::Char: return 1;
    case CType::Short:
    case CType::UnsignedShort: return 2;
    case CType::Int:
    case CType::Float: return 4;
    case CType::Long:
    case CType::LongLong:
    case CType::Double:
    case CType::Text:
    case CType::Pointer: return 8;
    case CType::Void:
    case CType::Unbindable: break;
  }
  return 0;
}

// The suffix of a field of table type `type` (".l"); a pointer is not one.
std::string suffixOf(CType type) {
  // The parameter's form without its name: "x.l" gives ".l".
  std::string written = TypeTable::parameter(type, "x");
  return written.substr(1);
}

// The value as PureBasic reads it back into the same 64 bits: the least
// quad has no decimal literal (its magnitude is no quad).
std::string literal(std::int64_t value) {
  if (value == INT64_MIN) return "$8000000000000000";
  return std::to_string(value);
}

// A name given by `distinct`: `fresh` when it was not written before.
struct Given {
  std::string name;
  bool fresh = true;
};

// `base` as a name of the kind `taken` holds, distinct from every name
// written for another C name `identity`; the one it was written under when
// it was (it is not written twice).
template <typename Entry>
Given distinct(std::unordered_map<std::string, Entry>& taken, const std::string& base,
               const std::string& identity, const Entry& entry) {
  std::string name = PureBasicNames::identifier(base);
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name.insert(0, "_");
  name += PureBasicNames::keywordSuffix(name);
  // The include names the prototypes of its functions "proto_" + name.
  if (std::is_same_v<Entry, Names::Type> && PureBasicNames::folded(name).starts_with("proto_"))
    name.insert(0, "c_");
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? name : name + "_" + std::to_string(n);
    auto [found, added] = taken.try_emplace(PureBasicNames::folded(candidate), entry);
    if (added) return {candidate, true};
    const std::string* was;
    if constexpr (std::is_same_v<Entry, std::string>)
      was = &found->second;
    else
      was = &found->second.cName;
    if (*was == identity) return {candidate, false};
  }
}

// One field line of a Structure, at clang's offset, with PureBasic's size
// and alignment for what it writes. A field of no size is a comment.
struct Member {
  std::string base;      // the C name, or the kind of a field made here
  bool made = false;     // a padding or covering field, named here
  bool pointer = false;  // written "*name"
  std::string suffix;    // after the name: ".l", ".z_stream", ".a[12]"
  std::string comment;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t align = 1;
  std::string name;  // as written
};

// A structure's body: single fields, and groups of overlapping ones (a
// StructureUnion).
struct Item {
  bool isUnion = false;
  std::vector<Member> members;
};

// A field made of `size` bytes at `offset` (padding, or what PureBasic has
// no field for), as bytes, so that it asks for no alignment.
Member bytes(std::string base, std::uint64_t offset, std::uint64_t size, std::string comment) {
  Member made{std::move(base), true, false, ".a", std::move(comment), offset, size, 1, {}};
  if (size != 1) made.suffix += "[" + std::to_string(size) + "]";
  return made;
}

// A covering field of `size` bytes at `offset` for a run of bit-fields: the
// widest integer that its offset and size allow, so that it keeps the
// alignment the storage gives in C where it can.
Member bits(std::uint64_t offset, std::uint64_t size, std::string comment) {
  static constexpr std::pair<std::uint64_t, std::string_view> kUnits[] = {
      {8, ".q"}, {4, ".l"}, {2, ".w"}};
  for (const auto& [unit, suffix] : kUnits) {
    if (offset % unit || size % unit) continue;
    Member made{"bits", true, false, std::string(suffix), std::move(comment), offset,
                size,   unit, {}};
    if (size != unit) made.suffix += "[" + std::to_string(size / unit) + "]";
    return made;
  }
  Member made = bytes("bits", offset, size, std::move(comment));
  return made;
}

// Where PureBasic puts each member of `items` and how large the whole is:
// C's rules with `alignC`, else one field right after the other. Returns
// the size; `offsets` gets each member's offset in order.
std::uint64_t layOut(const std::vector<Item>& items, bool alignC,
                     std::vector<std::uint64_t>& offsets, std::uint64_t& align) {
  std::uint64_t at = 0;
  align = 1;
  for (const Item& item : items) {
    std::uint64_t itemAlign = 1, itemSize = 0;
    for (const Member& member : item.members) {
      itemAlign = std::max(itemAlign, member.align);
      itemSize = std::max(itemSize, member.size);
    }
    if (!alignC) itemAlign = 1;
    at = roundUp(at, itemAlign);
    if (item.isUnion) {
      for (std::size_t i = 0; i < item.members.size(); ++i) offsets.push_back(at);
      at += roundUp(itemSize, itemAlign);
    } else {
      for (const Member& member : item.members) {
        at = roundUp(at, alignC ? member.align : 1);
        offsets.push_back(at);
        at += member.size;
      }
    }
    align = std::max(align, itemAlign);
  }
  return roundUp(at, align);
}

class Writer {
 public:
  Writer(std::string& out, const Declarations& header, Names& names)
      : out_(out),
        header_(header),
        names_(names),
        recordNames_(header.records.size()),
        written_(header.records.size()),
        callbackNames_(header.callbacks.size()),
        places_(header.callbacks.size()) {}

  void reach(const IncludeBlock::Bound& bound);
  void writeEnumerators();
  void writeStructures();
  void nameCallbacks();
  void writeCallbacks();

 private:
  struct Layout {
    std::uint64_t size = 0;
    std::uint64_t align = 1;
  };

  void reachUse(const TypeUse& use, const std::string& owner, std::string_view part);
  void reachRecord(std::uint32_t index);
  std::string identity(const std::string& cName, char kind, std::uint32_t index) const;
  Given recordName(std::uint32_t index, const std::string& suggested);
  std::optional<Layout> writeRecord(std::uint32_t index, const std::string& suggested);
  void structMembers(const Record& record, std::uint64_t base, const std::string& owner,
                     std::vector<Item>& items);
  void unionMembers(const Record& record, std::uint64_t base, const std::string& owner,
                    std::vector<Member>& members);
  Item unionGroup(const Record& record, std::uint64_t base, const std::string& owner);
  std::optional<Member> member(const Field& field, std::uint64_t base, const std::string& owner);
  void bitFields(const Record& record, std::size_t& i, std::uint64_t base, std::uint64_t end,
                 std::vector<Member>& into);
  bool isInlined(const Field& field) const;
  void emit(const std::string& name, bool alignC, std::vector<Item>& items);

  std::string& out_;
  const Declarations& header_;
  Names& names_;
  std::vector<std::uint32_t> records_, enums_, callbacks_;  // in the order reached
  std::vector<bool> recordReached_, enumReached_, callbackReached_;
  std::vector<std::optional<std::string>> recordNames_;
  std::vector<std::optional<Layout>> written_;
  std::vector<Given> callbackNames_;
  std::vector<std::string> places_;  // where an unnamed callback was first met
};

void Writer::reachUse(const TypeUse& use, const std::string& owner, std::string_view part) {
  const TypeUse* at = &use;
  while (at->kind == Kind::Array && !at->element.empty()) at = &at->element[0];
  auto mark = [](std::vector<bool>& seen, std::vector<std::uint32_t>& order, std::uint32_t index) {
    if (seen.size() <= index) seen.resize(index + 1);
    if (seen[index]) return false;
    seen[index] = true;
    order.push_back(index);
    return true;
  };
  if (at->kind == Kind::Enum) mark(enumReached_, enums_, at->index);
  // Named after its place only when it is met first: a block may bind
  // tens of thousands of functions.
  if (at->kind == Kind::Callback && mark(callbackReached_, callbacks_, at->index))
    places_[at->index] = owner + "_" + std::string(part);
  if ((at->kind == Kind::Record || at->pointsToRecord) && mark(recordReached_, records_, at->index))
    reachRecord(at->index);
}

void Writer::reachRecord(std::uint32_t index) {
  const Record& record = header_.records[index];
  static const std::string kAnonymous = "field";
  for (const Field& field : record.fields)
    reachUse(field.type, record.name.empty() ? kAnonymous : record.name, field.name);
}

void Writer::reach(const IncludeBlock::Bound& bound) {
  const Function& function = *bound.function;
  reachUse(function.result, bound.name, "result");
  for (std::size_t i = 0; i < function.parameters.size(); ++i)
    reachUse(function.parameters[i], bound.name, std::to_string(i + 1));
}

void Writer::writeEnumerators() {
  for (std::uint32_t index : enums_) {
    for (const auto& value : header_.enums[index].values) {
      Given given = distinct(names_.constants, value.name, value.name, value.name);
      if (!given.fresh) continue;
      ConstantText::appendGuarded(out_, given.name, literal(value.value));
    }
  }
}

// What tells one C type from another across a block: its C name, or for
// an anonymous record or a callback written in place, its place in the
// header.
std::string Writer::identity(const std::string& cName, char kind, std::uint32_t index) const {
  if (!cName.empty()) return cName;
  return std::string(1, kind) + std::to_string(reinterpret_cast<std::uintptr_t>(&header_)) + ":" +
         std::to_string(index);
}

// The written name of record `index` (its own, or `suggested` for an
// anonymous one), given once; `fresh` false when a record of its C name was
// written for an earlier header of the block.
Given Writer::recordName(std::uint32_t index, const std::string& suggested) {
  const Record& record = header_.records[index];
  std::string id = identity(record.name, 'r', index);
  return distinct(names_.types, record.name.empty() ? suggested : record.name, id, Names::Type{id});
}

// A field of an anonymous structure or union without a name of its own:
// its members are the record's own, where PureBasic can hold them.
bool Writer::isInlined(const Field& field) const {
  if (!field.name.empty() || field.type.kind != Kind::Record) return false;
  const Record& inner = header_.records[field.type.index];
  return inner.name.empty() && inner.complete;
}

void Writer::bitFields(const Record& record, std::size_t& i, std::uint64_t base, std::uint64_t end,
                       std::vector<Member>& into) {
  std::size_t first = i;
  std::string comment = "bit-fields:";
  std::uint64_t startBit = record.fields[first].offsetBits / 8 * 8;
  std::uint64_t lastBit = startBit;
  for (; i < record.fields.size() && record.fields[i].bitWidth >= 0; ++i) {
    const Field& field = record.fields[i];
    lastBit = std::max(lastBit, field.offsetBits + std::uint64_t(field.bitWidth));
    if (field.name.empty()) continue;
    comment += " " + field.name + " (bit " + std::to_string(field.offsetBits - startBit) + ", " +
               std::to_string(field.bitWidth) + " wide)";
  }
  std::uint64_t offset = base + startBit / 8;
  // Up to the next field, or the record's end: the storage and the padding
  // after it, which C gives the bits' unit.
  std::uint64_t stop = i < record.fields.size() ? base + record.fields[i].offsetBits / 8 : end;
  if (record.isUnion) stop = offset + (lastBit - startBit + 7) / 8;
  stop = std::max(stop, offset + (lastBit - startBit + 7) / 8);
  if (stop > offset) into.push_back(bits(offset, stop - offset, comment));
  --i;  // the caller's loop steps past the last one
}

std::optional<Member> Writer::member(const Field& field, std::uint64_t base,
                                     const std::string& owner) {
  Member made;
  made.base = field.name;
  made.offset = base + field.offsetBits / 8;
  const TypeUse* type = &field.type;
  std::uint64_t count = 1;
  while (type->kind == Kind::Array && !type->element.empty()) {
    count *= type->count;
    type = &type->element[0];
  }
  bool array = type != &field.type;
  if (array && count == 0) {
    made.comment = "; " + field.name + "[] (a flexible array) follows at offset " +
                   std::to_string(made.offset);
    return made;  // no size: a comment
  }
  std::uint64_t unit = 0;
  switch (type->kind) {
    case Kind::Scalar:
    case Kind::Enum:
      if (type->scalar == CType::Text) {
        made.pointer = !array;
        unit = kPointerSize;
        if (array) made.suffix = ".i";
        break;
      }
      unit = sizeOf(type->scalar);
      if (unit) made.suffix = suffixOf(type->scalar);
      break;
    case Kind::Pointer:
    case Kind::Callback:
      unit = kPointerSize;
      // An array of pointers is one of pointer-sized integers.
      made.pointer = !array;
      if (array) made.suffix = ".i";
      if (type->kind == Kind::Callback) made.comment = callbackNames_[type->index].name;
      break;
    case Kind::Record: {
      std::optional<Layout> layout =
          writeRecord(type->index, owner + "_" + (field.name.empty() ? "anon" : field.name));
      if (!layout) break;
      unit = layout->size;
      made.align = layout->align;
      made.suffix = "." + *recordNames_[type->index];
      break;
    }
    case Kind::Unbindable:
    case Kind::Array: break;
  }
  if (unit == 0) {
    // Bytes of a type no field holds (long double, __int128, a vector).
    std::uint64_t size = type->kind == Kind::Unbindable ? type->count * count : 0;
    if (size == 0) return std::nullopt;
    return bytes(field.name, made.offset, size,
                 "a type PureBasic has no field for, as its " + std::to_string(size) + " bytes");
  }
  if (type->kind != Kind::Record) made.align = unit;
  made.size = unit * count;
  if (array) made.suffix += "[" + std::to_string(count) + "]";
  return made;
}

void Writer::unionMembers(const Record& record, std::uint64_t base, const std::string& owner,
                          std::vector<Member>& members) {
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const Field& field = record.fields[i];
    if (field.bitWidth >= 0) {
      bitFields(record, i, base, base + record.size, members);
    } else if (isInlined(field) && header_.records[field.type.index].isUnion) {
      unionMembers(header_.records[field.type.index], base + field.offsetBits / 8, owner, members);
    } else if (std::optional<Member> made = member(field, base, owner)) {
      if (made->base.empty()) made->base = "anon";
      members.push_back(std::move(*made));
    }
  }
}

// The union at `base` as one StructureUnion group, as large as clang makes
// the union whichever way PureBasic rounds the group.
Item Writer::unionGroup(const Record& record, std::uint64_t base,
                          const std::string& owner) {
  Item group{true, {}};
  unionMembers(record, base, owner, group.members);
  std::uint64_t largest = 0;
  for (const Member& each : group.members) largest = std::max(largest, each.size);
  if (largest < record.size)
    group.members.push_back(bytes("size", base, record.size, "the union's size"));
  return group;
}

void Writer::structMembers(const Record& record, std::uint64_t base, const std::string& owner,
                           std::vector<Item>& items) {
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const Field& field = record.fields[i];
    std::uint64_t offset = base + field.offsetBits / 8;
    if (field.bitWidth >= 0) {
      items.emplace_back();
      bitFields(record, i, base, base + record.size, items.back().members);
    } else if (isInlined(field)) {
      const Record& inner = header_.records[field.type.index];
      if (!inner.isUnion) {
        structMembers(inner, offset, owner, items);
        continue;
      }
      items.push_back(unionGroup(inner, offset, owner));
    } else if (std::optional<Member> made = member(field, base, owner)) {
      items.push_back({false, {std::move(*made)}});
    }
  }
}

// The record's layout as written, writing it (and first what it holds)
// unless it was; nullopt for an opaque record, which is not written.
std::optional<CTypeText::Writer::Layout> Writer::writeRecord(std::uint32_t index,
                                                             const std::string& suggested) {
  if (written_[index]) return written_[index];
  const Record& record = header_.records[index];
  if (!record.complete) return std::nullopt;
  Given given = recordName(index, suggested);
  recordNames_[index] = given.name;
  const std::string* name = &*recordNames_[index];
  if (!given.fresh) {
    // Written for an earlier header of the block under this name.
    const Names::Type& earlier = names_.types.at(PureBasicNames::folded(*name));
    written_[index] = Layout{earlier.size, earlier.align};
    return written_[index];
  }
  std::string owner = *name;
  std::vector<Item> items;
  if (record.isUnion) {
    items.push_back(unionGroup(record, 0, owner));
  } else {
    structMembers(record, 0, owner, items);
  }
  // C's rules where they give clang's layout; else every offset made so.
  std::vector<std::uint64_t> offsets;
  std::uint64_t align = 1;
  std::uint64_t size = layOut(items, true, offsets, align);
  bool alignC = size == record.size;
  std::size_t k = 0;
  for (const Item& item : items)
    for (const Member& member : item.members)
      if (offsets[k++] != member.offset && member.size) alignC = false;
  if (!alignC) {
    std::vector<Item> padded;
    std::uint64_t at = 0;
    for (Item& item : items) {
      std::uint64_t start = UINT64_MAX, end = 0;
      for (const Member& member : item.members)
        if (member.size) {
          start = std::min(start, member.offset);
          end = std::max(end, member.offset + member.size);
        }
      if (start != UINT64_MAX && start > at)
        padded.push_back({false, {bytes("pad", at, start - at, "")}});
      if (start != UINT64_MAX) at = std::max(at, end);
      padded.push_back(std::move(item));
    }
    if (record.size > at) padded.push_back({false, {bytes("pad", at, record.size - at, "")}});
    items = std::move(padded);
    align = 1;
  }
  emit(*name, alignC, items);
  names_.types[PureBasicNames::folded(*name)] = {identity(record.name, 'r', index), record.size,
                                                 align};
  written_[index] = Layout{record.size, align};
  return written_[index];
}

void Writer::emit(const std::string& name, bool alignC, std::vector<Item>& items) {
  // The fields' names, mapped as parameter names are, made ones among them.
  std::vector<std::string> cNames;
  for (const Item& item : items)
    for (const Member& member : item.members)
      if (member.size) cNames.push_back(member.base);
  std::vector<std::string> mapped = TypeTable::parameterNames(cNames);
  std::size_t next = 0;

  out_ += "CompilerIf Not Defined(" + name + ", #PB_Structure)";
  out_ += kCrLf;
  out_ += "  Structure " + name;
  out_ +=
      alignC ? " Align #PB_Structure_AlignC" : "  ; packed: the padding fields give C's offsets";
  out_ += kCrLf;
  for (const Item& item : items) {
    std::string indent = item.isUnion ? "      " : "    ";
    if (item.isUnion) {
      out_ += "    StructureUnion";
      out_ += kCrLf;
    }
    for (const Member& member : item.members) {
      out_ += indent;
      if (member.size == 0) {
        out_ += member.comment;
      } else {
        if (member.pointer) out_ += '*';
        out_ += mapped[next++] + member.suffix;
        if (!member.comment.empty()) out_ += " ; " + member.comment;
      }
      out_ += kCrLf;
    }
    if (item.isUnion) {
      out_ += "    EndStructureUnion";
      out_ += kCrLf;
    }
  }
  out_ += "  EndStructure";
  out_ += kCrLf;
  out_ += "CompilerEndIf";
  out_ += kCrLf;
}

void Writer::writeStructures() {
  // A record reached by a function, or held by one reached.
  // An anonymous one is written where a record holds it, named after that.
  for (std::uint32_t index : records_)
    if (!header_.records[index].name.empty()) writeRecord(index, {});
}

// Named before the structures, whose fields tell them.
void Writer::nameCallbacks() {
  for (std::uint32_t index : callbacks_) {
    const Callback& callback = header_.callbacks[index];
    std::string id = identity(callback.name, 'c', index);
    callbackNames_[index] = distinct(
        names_.types, callback.name.empty() ? places_[index] : callback.name, id, Names::Type{id});
  }
}

// The callback's parameter list as a prototype writes it; nullopt when no
// prototype can (variadic, or passing a type outside the table).
std::optional<std::string> parameterList(const Callback& callback) {
  if (callback.variadic || callback.result.kind == Kind::Unbindable) return std::nullopt;
  std::vector<std::string> cNames;
  for (const auto& [parameter, type] : callback.parameters) {
    if (type.kind == Kind::Unbindable || type.scalar == CType::Void) return std::nullopt;
    cNames.push_back(parameter);
  }
  std::vector<std::string> mapped = TypeTable::parameterNames(cNames);
  std::string list;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    if (i) list += ", ";
    list += TypeTable::parameter(callback.parameters[i].second.scalar, mapped[i]);
  }
  return list;
}

void Writer::writeCallbacks() {
  for (std::uint32_t index : callbacks_) {
    const Given& given = callbackNames_[index];
    if (!given.fresh) continue;
    const Callback& callback = header_.callbacks[index];
    std::optional<std::string> parameters = parameterList(callback);
    if (!parameters) {
      out_ += "; " + given.name +
              (callback.variadic ? ": variadic" : ": passes a type no prototype can") +
              ", no PrototypeC";
      out_ += kCrLf;
      continue;
    }
    std::optional<std::string> result = TypeTable::returnType(callback.result.scalar);
    std::string suffix = result ? "." + result->substr(0, 1) : "";
    out_ += "CompilerIf Not Defined(" + given.name + ", #PB_Prototype) : PrototypeC" + suffix +
            " " + given.name + "(" + *parameters + ") : CompilerEndIf";
    out_ += kCrLf;
  }
}

}  // namespace

void append(std::string& out, const Declarations& header,
            const std::vector<IncludeBlock::Bound>& bound, Names& names) {
  Writer writer(out, header, names);
  for (const IncludeBlock::Bound& each : bound)
    if (each.header == &header) writer.reach(each);
  writer.writeEnumerators();
  writer.nameCallbacks();
  writer.writeStructures();
  writer.writeCallbacks();
}

}  // namespace CTypeText
