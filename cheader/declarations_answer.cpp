/*
 * Turns the functions, records, enums and callbacks of a Declarations into tab-separated lines and
 * reads such lines back under strict checks. A type word names a record, enum or callback by its
 * position among the lines of its kind, so the order of those lines carries meaning. When reading,
 * the Decoder takes one split line at a time and keeps state between them: the function a
 * declaration belongs to, and the fields or values still owed to the last record or enum. An index
 * may point ahead to a line not yet read, so indices are checked in finish, which then drops what
 * the kept functions do not reach and renumbers the rest.
 */
#include "cheader/declarations_answer.hpp"

#include "cheader/reader_answer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace DeclarationsAnswer {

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

// Records held by value within records, deeper than any header nests them:
// an answer that nests more is refused, so that nothing that walks them
// goes deep.
constexpr std::size_t kDeepestNesting = 64;

// Where a type word stands, which tells what it may be.
enum class Place { Function, Field, Callback };

// The largest 64-bit number has 20 digits, so 24 characters suffice and to_chars cannot run out of
// room; that is why its error code is not looked at.
void appendNumber(std::string& out, std::uint64_t number) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

// Writes the word that typeOf reads back, so a change to one needs the same change in the other.
// Arrays nest by recursion, outermost first: four arrays of two of record 5 become
// "array*4:array*2:record>5". The cases that break rather than return share the index written
// after the switch, to which an enum adds its integer type, since a reader may meet the use before
// the enum's own line.
void appendType(std::string& out, const TypeUse& use) {
  switch (use.kind) {
    case Kind::Scalar: out += ReaderAnswer::wordOf(use.scalar); return;
    case Kind::Pointer:
      out += "pointer";
      if (use.pointsToRecord) {
        out += '>';
        appendNumber(out, use.index);
      }
      return;
    case Kind::Array:
      out += "array*";
      appendNumber(out, use.count);
      out += ':';
      appendType(out, use.element.at(0));
      return;
    case Kind::Record: out += "record>"; break;
    case Kind::Enum: out += "enum>"; break;
    case Kind::Callback: out += "callback>"; break;
    case Kind::Unbindable:
      out += "unbindable";
      // A count of 0 means no size is known, and the bare word is written; typeOf refuses
      // "unbindable*0" to match, and takes a size in a record's field alone.
      if (use.count) {
        out += '*';
        appendNumber(out, use.count);
      }
      return;
  }
  appendNumber(out, use.index);
  if (use.kind == Kind::Enum) {
    out += ':';
    out += ReaderAnswer::wordOf(use.scalar);
  }
}

using ReaderAnswer::numberOf;

// Reads the sign apart from the digits so that the whole signed range fits: the magnitude may
// reach 9223372036854775807 without a sign and one more with it. "-0" is refused, leaving zero one
// spelling.
std::optional<std::int64_t> signedOf(std::string_view digits) {
  bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  std::optional<std::uint64_t> magnitude = numberOf<std::uint64_t>(digits);
  if (!magnitude) return std::nullopt;
  if (!negative)
    return *magnitude > std::uint64_t(INT64_MAX) ? std::nullopt
                                                 : std::optional(std::int64_t(*magnitude));
  if (*magnitude == 0 || *magnitude > std::uint64_t(INT64_MAX) + 1) return std::nullopt;
  // Negated while still unsigned, where wrapping is defined: for "-5", 0 - 5 wraps to 2^64 - 5,
  // which converts to -5. Negating after the conversion would overflow for the lowest value, whose
  // magnitude has no signed counterpart.
  return std::int64_t(0 - *magnitude);
}

// Guards the integer type both on an enum's own line and in each use of an enum, so a floating or
// pointer word is refused in either spot.
bool isInteger(CType type) {
  switch (type) {
    case CType::Bool:
    case CType::UnsignedChar:
    case CType::Char:
    case CType::Short:
    case CType::UnsignedShort:
    case CType::Int:
    case CType::Long:
    case CType::LongLong:
    case CType::Unbindable: return true;  // an enum of an integer no table type holds
    default: return false;
  }
}

// The text after `prefix` in `word`, when it starts so.
std::optional<std::string_view> after(std::string_view word, std::string_view prefix) {
  if (!word.starts_with(prefix)) return std::nullopt;
  return word.substr(prefix.size());
}

// A type word, as it may stand in `place`.
std::optional<TypeUse> typeOf(std::string_view word, Place place) {
  TypeUse use;
  if (word == "pointer") {
    use.kind = Kind::Pointer;
    use.scalar = CType::Pointer;
    return use;
  }
  // Tested ahead of the table's own words, so that a size after the word is handled here, and any
  // other tail, such as "unbindablex", is refused.
  if (auto rest = after(word, "unbindable")) {
    use.kind = Kind::Unbindable;
    if (rest->empty()) return use;
    auto size = rest->starts_with('*') ? numberOf<std::uint64_t>(rest->substr(1)) : std::nullopt;
    if (place != Place::Field || !size || *size == 0) return std::nullopt;
    use.count = *size;
    return use;
  }
  if (std::optional<CType> scalar = ReaderAnswer::typeOf(word)) {
    if (*scalar == CType::Pointer) return std::nullopt;  // written "pointer" above
    use.kind = Kind::Scalar;
    use.scalar = *scalar;
    return use;
  }
  // Only a function's own types and a record's fields reach anything.
  if (place == Place::Callback) return std::nullopt;
  // Splits at the first colon, so the rest is the element's word, read by the same rules:
  // "array*3:array*2:enum>0:" plus an integer word gives count 3 and an element that is itself an
  // array. A count of 0 is accepted. The element is pushed exactly once, which the walks in finish
  // rely on when they take element[0].
  if (auto rest = after(word, "array*"); rest && place == Place::Field) {
    std::size_t colon = rest->find(':');
    auto count = numberOf<std::uint64_t>(rest->substr(0, colon));
    std::optional<TypeUse> element =
        colon == std::string_view::npos ? std::nullopt : typeOf(rest->substr(colon + 1), place);
    if (!count || !element) return std::nullopt;
    use.kind = Kind::Array;
    use.scalar = CType::Pointer;
    use.count = *count;
    use.element.push_back(std::move(*element));
    return use;
  }
  std::optional<std::string_view> index;
  // A pointer that names its record is accepted among a function's own types alone. In a field it
  // matches none of the branches below either and the word is refused, so following fields in
  // finish leads to records held by value, not to those pointed at.
  if ((index = after(word, "pointer>")) && place == Place::Function) {
    use.kind = Kind::Pointer;
    use.scalar = CType::Pointer;
    use.pointsToRecord = true;
  } else if ((index = after(word, "record>"))) {
    use.kind = Kind::Record;
  } else if ((index = after(word, "callback>"))) {
    use.kind = Kind::Callback;
    use.scalar = CType::Pointer;
  } else if ((index = after(word, "enum>"))) {
    use.kind = Kind::Enum;
    std::size_t colon = index->find(':');
    std::optional<CType> integer = colon == std::string_view::npos
                                       ? std::nullopt
                                       : ReaderAnswer::typeOf(index->substr(colon + 1));
    if (!integer || !isInteger(*integer)) return std::nullopt;
    use.scalar = *integer;
    // Cuts the integer's word off, leaving the digits: "2" from "enum>2:" and its integer.
    index = index->substr(0, colon);
  } else {
    return std::nullopt;
  }
  auto number = numberOf<std::uint32_t>(*index);
  if (!number) return std::nullopt;
  use.index = *number;
  return use;
}

// Calls `each` for `use` and every element type below it.
template <typename Each>
void forEachType(const TypeUse& use, Each&& each) {
  const TypeUse* at = &use;
  for (;;) {
    each(*at);
    if (at->kind != Kind::Array || at->element.empty()) return;
    at = &at->element[0];
  }
}

template <typename Each>
void forEachTypeOf(Function& function, Each&& each) {
  forEachType(function.result, each);
  for (TypeUse& use : function.parameters) forEachType(use, each);
}

// The record a use holds by value, when it does (an array of one too).
const TypeUse* heldRecord(const TypeUse& use) {
  const TypeUse* held = nullptr;
  forEachType(use, [&](const TypeUse& each) {
    if (each.kind == Kind::Record) held = &each;
  });
  return held;
}

// The four words carry two flags, completeness and union or struct, which Decoder::record takes
// apart again.
std::string_view kindOf(const Record& record) {
  if (record.complete) return record.isUnion ? "union" : "struct";
  return record.isUnion ? "opaque-union" : "opaque-struct";
}

}  // namespace

// Appends nothing when the name has no entry. Texts go out unescaped, here and in encodeTypes, so
// a tab or line end within one would split the line in the wrong place.
void encodeDeclaration(const Declarations& declarations, const std::string& name,
                       std::string& text) {
  auto found = declarations.functions.find(name);
  if (found == declarations.functions.end()) return;
  const Function& function = found->second;
  text += "declaration\t";
  text += function.declaration;
  text += '\t';
  appendType(text, function.result);
  for (const TypeUse& parameter : function.parameters) {
    text += '\t';
    appendType(text, parameter);
  }
  text += '\n';
}

// Writes each list in its own order, without indices: a line's place among its kind is the index
// that type words use. The count at the end of a record's or enum's line tells the decoder how
// many lines belong to it.
void encodeTypes(const Declarations& declarations, std::string& text) {
  for (const Record& record : declarations.records) {
    text += "record\t" + record.name + '\t';
    text += kindOf(record);
    text += '\t' + std::to_string(record.size) + '\t' + std::to_string(record.align) + '\t' +
            std::to_string(record.fields.size()) + '\n';
    for (const Field& field : record.fields) {
      text += "field\t" + field.name + '\t';
      appendType(text, field.type);
      text += '\t' + std::to_string(field.offsetBits) + '\t';
      // A negative width marks a field that is no bit-field, written "-" so that a width of 0
      // stays distinct.
      text += field.bitWidth < 0 ? "-" : std::to_string(field.bitWidth);
      text += '\n';
    }
  }
  for (const Enum& enumeration : declarations.enums) {
    text += "enum\t" + enumeration.name + '\t';
    text += ReaderAnswer::wordOf(enumeration.integer);
    text += '\t' + std::to_string(enumeration.values.size()) + '\n';
    for (const auto& value : enumeration.values)
      text += "value\t" + value.name + '\t' + std::to_string(value.value) + '\n';
  }
  for (const Callback& callback : declarations.callbacks) {
    text += "callback\t" + callback.name + '\t';
    appendType(text, callback.result);
    text += callback.variadic ? "\tvariadic" : "\tfixed";
    for (const auto& [name, type] : callback.parameters) {
      text += '\t' + name + '\t';
      appendType(text, type);
    }
    text += '\n';
  }
}

// `fields` must hold at least the line's kind. While fields or values are owed, any other kind is
// malformed, even one unknown here; otherwise an unknown kind is handed back as Other for the
// caller to deal with.
Decoder::Line Decoder::read(const std::vector<std::string_view>& fields) {
  std::string_view kind = fields[0];
  // Any line in between ends the chance of a declaration. This also clears the flag for a line
  // answered with Other, so function() has to be called after such a line has passed through read,
  // not before.
  if (kind != "declaration") declarable_ = false;
  bool good;
  if (kind == "field")
    good = field(fields);
  else if (kind == "value")
    good = value(fields);
  else if (fieldsDue_ || valuesDue_)
    // A record's fields and an enum's values come right after it.
    return Line::Malformed;
  else if (kind == "declaration")
    good = declaration(fields);
  else if (kind == "record")
    good = record(fields);
  else if (kind == "enum")
    good = enumeration(fields);
  else if (kind == "callback")
    good = callback(fields);
  else
    return Line::Other;
  return good ? Line::Taken : Line::Malformed;
}

void Decoder::function(std::string_view name, std::size_t parameters, bool invalid) {
  function_ = name;
  parameters_ = parameters;
  declarable_ = !invalid;
}

// Keeps the number of entries the uses seen so far require: index 7 requires 8 records. The sum is
// made in 64 bits because 4294967295 plus one would wrap to 0 in 32 bits and slip past the check
// in finish.
void Decoder::indexOf(const TypeUse& use) {
  forEachType(use, [&](const TypeUse& each) {
    std::uint64_t next = std::uint64_t(each.index) + 1;
    if (each.kind == Kind::Record || each.pointsToRecord) records_ = std::max(records_, next);
    if (each.kind == Kind::Enum) enums_ = std::max(enums_, next);
    if (each.kind == Kind::Callback) callbacks_ = std::max(callbacks_, next);
  });
}

// The three fixed fields are the kind, the printed text and the result, so a function with two
// parameters needs five.
bool Decoder::declaration(const std::vector<std::string_view>& fields) {
  // Right after its function line, one for as many parameters.
  if (!declarable_ || fields.size() != 3 + parameters_ || fields[1].empty()) return false;
  declarable_ = false;
  ++declared_;
  // Checked all the same when not kept, and made only when kept: a
  // toolkit's header declares ten thousand functions, a library a few.
  bool kept = !wanted_ || wanted_->contains(function_);
  Function made;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    std::optional<TypeUse> type = typeOf(fields[i], Place::Function);
    if (!type) return false;
    indexOf(*type);
    if (!kept) continue;
    if (i == 2)
      made.result = std::move(*type);
    else
      made.parameters.push_back(std::move(*type));
  }
  if (!kept) return true;
  made.declaration = fields[1];
  // emplace leaves an existing entry alone, so of two declarations for one name the first stays.
  read_.functions.emplace(function_, std::move(made));
  return true;
}

// Adds the record at once and sets how many field lines must follow; field() fills the last record
// in the list, which is why nothing else may come between.
bool Decoder::record(const std::vector<std::string_view>& fields) {
  if (fields.size() != 6) return false;
  Record made;
  made.name = fields[1];
  std::string_view kind = fields[2];
  made.complete = kind == "struct" || kind == "union";
  made.isUnion = kind == "union" || kind == "opaque-union";
  auto size = numberOf<std::uint64_t>(fields[3]);
  auto align = numberOf<std::uint64_t>(fields[4]);
  auto count = numberOf<std::uint32_t>(fields[5]);
  if (!size || !align || !count) return false;
  if (!made.complete && (kind != "opaque-struct" && kind != "opaque-union")) return false;
  // A handle has no layout; a laid-out record has an alignment.
  if (made.complete ? *align == 0 : (*size || *align || *count)) return false;
  made.size = *size;
  made.align = *align;
  fieldsDue_ = *count;
  read_.records.push_back(std::move(made));
  return true;
}

bool Decoder::field(const std::vector<std::string_view>& fields) {
  if (fields.size() != 5 || fieldsDue_ == 0) return false;
  Field made;
  made.name = fields[1];
  std::optional<TypeUse> type = typeOf(fields[2], Place::Field);
  auto offset = numberOf<std::uint64_t>(fields[3]);
  if (!type || !offset) return false;
  indexOf(*type);
  made.type = std::move(*type);
  made.offsetBits = *offset;
  if (fields[4] != "-") {
    auto width = numberOf<std::uint16_t>(fields[4]);
    if (!width) return false;
    made.bitWidth = *width;
  }
  --fieldsDue_;
  read_.records.back().fields.push_back(std::move(made));
  return true;
}

bool Decoder::enumeration(const std::vector<std::string_view>& fields) {
  if (fields.size() != 4) return false;
  std::optional<CType> integer = ReaderAnswer::typeOf(fields[2]);
  auto count = numberOf<std::uint32_t>(fields[3]);
  if (!integer || !isInteger(*integer) || !count) return false;
  valuesDue_ = *count;
  read_.enums.push_back({std::string(fields[1]), *integer, {}});
  return true;
}

bool Decoder::value(const std::vector<std::string_view>& fields) {
  if (fields.size() != 3 || valuesDue_ == 0 || fields[1].empty()) return false;
  std::optional<std::int64_t> number = signedOf(fields[2]);
  if (!number) return false;
  --valuesDue_;
  read_.enums.back().values.push_back({std::string(fields[1]), *number});
  return true;
}

// After the kind, name, result and "fixed" or "variadic" come pairs of name and type, so the field
// count is even: two parameters make eight. Place::Callback refuses words with an index, so no
// call to indexOf is needed here and finish need not look inside callbacks.
bool Decoder::callback(const std::vector<std::string_view>& fields) {
  if (fields.size() < 4 || fields.size() % 2 != 0) return false;
  Callback made;
  made.name = fields[1];
  std::optional<TypeUse> result = typeOf(fields[2], Place::Callback);
  if (!result || (fields[3] != "fixed" && fields[3] != "variadic")) return false;
  made.result = std::move(*result);
  made.variadic = fields[3] == "variadic";
  for (std::size_t i = 4; i < fields.size(); i += 2) {
    std::optional<TypeUse> type = typeOf(fields[i + 1], Place::Callback);
    if (!type) return false;
    made.parameters.emplace_back(std::string(fields[i]), std::move(*type));
  }
  read_.callbacks.push_back(std::move(made));
  return true;
}

// No record held within itself by value, nor nested deeper than
// kDeepestNesting.
bool Decoder::noRecordHoldsItself() const {
  // How deep each record nests, worked out without recursion: a record's
  // depth once all those it holds have theirs; 0 = not yet, kOpen = on the
  // way (met again: it holds itself).
  constexpr std::size_t kOpen = SIZE_MAX;
  // For a record 0 holding 1, which holds 2, the depths come out as 3, 2 and 1. The walk indexes
  // by held->index unchecked, so finish compares the highest index with the list's size first.
  std::vector<std::size_t> depth(read_.records.size(), 0);
  for (std::size_t start = 0; start < read_.records.size(); ++start) {
    std::vector<std::pair<std::size_t, std::size_t>> path;  // record, next field
    if (depth[start] == 0) path.emplace_back(start, 0);
    if (!path.empty()) depth[start] = kOpen;
    while (!path.empty()) {
      auto& [at, next] = path.back();
      const std::vector<Field>& fields = read_.records[at].fields;
      if (next == fields.size()) {
        std::size_t deepest = 0;
        for (const Field& field : fields)
          if (const TypeUse* held = heldRecord(field.type))
            deepest = std::max(deepest, depth[held->index]);
        depth[at] = deepest + 1;
        if (depth[at] > kDeepestNesting) return false;
        path.pop_back();
        continue;
      }
      // Advances `next` before a held record is put on the path, since emplace_back may move the
      // path's storage and leave `at` and `next` dangling. On return to this record the walk goes
      // on with the following field.
      const TypeUse* held = heldRecord(fields[next++].type);
      if (!held) continue;
      if (depth[held->index] == kOpen) return false;
      if (depth[held->index] == 0) {
        depth[held->index] = kOpen;
        path.emplace_back(held->index, 0);
      }
    }
  }
  return true;
}

// Call once, after the last line, with an empty `out`: the lists are appended to while the new
// indices count from 0, and read_ is moved from. On false, `out` is unchanged.
bool Decoder::finish(Declarations& out) {
  if (fieldsDue_ || valuesDue_ || records_ > read_.records.size() || enums_ > read_.enums.size() ||
      callbacks_ > read_.callbacks.size() || !noRecordHoldsItself())
    return false;
  Declarations& all = read_;

  // What the kept functions reach, and what the records they reach hold.
  std::vector<bool> records(all.records.size()), enums(all.enums.size()),
      callbacks(all.callbacks.size());
  std::vector<std::uint32_t> due;
  auto reach = [&](const TypeUse& use) {
    if (use.kind == Kind::Enum) enums[use.index] = true;
    if (use.kind == Kind::Callback) callbacks[use.index] = true;
    // Marked before being queued, so a record reached by several ways is walked once.
    if ((use.kind == Kind::Record || use.pointsToRecord) && !records[use.index]) {
      records[use.index] = true;
      due.push_back(use.index);
    }
  };
  for (auto& [name, function] : all.functions) forEachTypeOf(function, reach);
  while (!due.empty()) {
    std::uint32_t index = due.back();
    due.pop_back();
    for (const Field& field : all.records[index].fields) forEachType(field.type, reach);
  }

  // Renumbered in their order.
  auto numbering = [](const std::vector<bool>& kept) {
    std::vector<std::uint32_t> number(kept.size());
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i]) number[i] = next++;
    return number;
  };
  std::vector<std::uint32_t> recordNumber = numbering(records), enumNumber = numbering(enums),
                             callbackNumber = numbering(callbacks);
  auto renumber = [&](TypeUse& use) {
    if (use.kind == Kind::Record || use.pointsToRecord) use.index = recordNumber[use.index];
    if (use.kind == Kind::Enum) use.index = enumNumber[use.index];
    if (use.kind == Kind::Callback) use.index = callbackNumber[use.index];
  };
  // Must run exactly once for each use: a second pass would take the new index for an old one.
  auto renumberAll = [&](TypeUse& use) {
    for (TypeUse* at = &use;; at = &at->element[0]) {
      renumber(*at);
      if (at->kind != Kind::Array) break;
    }
  };
  for (auto& [name, function] : all.functions) {
    renumberAll(function.result);
    for (TypeUse& parameter : function.parameters) renumberAll(parameter);
  }
  // Fields of dropped records are skipped, as the types they refer to may have been dropped and
  // have no new number.
  for (std::size_t i = 0; i < all.records.size(); ++i) {
    if (!records[i]) continue;
    for (Field& field : all.records[i].fields) renumberAll(field.type);
    out.records.push_back(std::move(all.records[i]));
  }
  for (std::size_t i = 0; i < all.enums.size(); ++i)
    if (enums[i]) out.enums.push_back(std::move(all.enums[i]));
  for (std::size_t i = 0; i < all.callbacks.size(); ++i)
    if (callbacks[i]) out.callbacks.push_back(std::move(all.callbacks[i]));
  out.functions = std::move(all.functions);
  return true;
}

}  // namespace DeclarationsAnswer
