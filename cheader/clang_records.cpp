#include "cheader/clang_records.hpp"

#include "cheader/clang_types.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ClangRecords {

using CDeclarations::Callback;
using CDeclarations::Enum;
using CDeclarations::Field;
using CDeclarations::Record;
using CDeclarations::TypeUse;
using TypeTable::CType;
using Kind = TypeUse::Kind;

namespace {

// Where a type is used: what it may reach from there.
enum class Place { Function, Field, Callback };

// The place of a use, which names a function pointer written there: the
// function or record (by USR) and the parameter's or member's position.
struct Where {
  const std::string* owner;
  std::size_t position;
  std::string key() const { return "@" + *owner + "." + std::to_string(position); }
};

// A written type as libclang hands it out: the same for each use of one
// spelled type, so that what is worked out for it once serves every use.
struct TypeKey {
  const void* type;
  int kind;
  bool operator==(const TypeKey&) const = default;
};

TypeKey keyOf(const CXType& type) { return {type.data[0], int(type.kind)}; }

struct TypeKeyHash {
  std::size_t operator()(const TypeKey& key) const {
    return std::hash<const void*>()(key.type) * 31 + std::size_t(key.kind);
  }
};

// A type with its typedefs, elaborations and attributes looked through, and
// the last typedef passed, which names a record, enum or function type
// written right below it.
struct Peeled {
  CXType type;
  CXCursor typedefDecl;
  bool named = false;
};

Peeled peel(CXType type) {
  Peeled peeled{type, clang_getNullCursor()};
  for (;;) {
    CXType& t = peeled.type;
    if (t.kind == CXType_Typedef) {
      peeled.typedefDecl = clang_getTypeDeclaration(t);
      peeled.named = true;
      t = clang_getTypedefDeclUnderlyingType(peeled.typedefDecl);
    } else if (t.kind == CXType_Elaborated) {
      t = clang_Type_getNamedType(t);
    } else if (t.kind == CXType_Attributed) {
      t = clang_Type_getModifiedType(t);
    } else if (t.kind == CXType_Unexposed) {
      // Parentheses around a declarator, typeof and the like: what they
      // stand for, with no name of their own.
      CXType canonical = clang_getCanonicalType(t);
      if (canonical.kind == CXType_Unexposed) return peeled;
      t = canonical;
    } else {
      return peeled;
    }
  }
}

bool isFunction(const CXType& type) {
  return type.kind == CXType_FunctionProto || type.kind == CXType_FunctionNoProto;
}

TypeUse scalar(CType type) {
  TypeUse use;
  use.kind = type == CType::Unbindable ? Kind::Unbindable : Kind::Scalar;
  use.scalar = type;
  return use;
}

TypeUse indexed(Kind kind, CType type, std::uint32_t index) {
  TypeUse use;
  use.kind = kind;
  use.scalar = type;
  use.index = index;
  return use;
}

TypeUse plainPointer() {
  TypeUse use;
  use.kind = Kind::Pointer;
  use.scalar = CType::Pointer;
  return use;
}

// The names of the parameters declared below `cursor` (a typedef, field or
// parameter of function-pointer type), in order.
std::vector<std::string> parameterNames(CXCursor cursor) {
  std::vector<std::string> names;
  clang_visitChildren(
      cursor,
      [](CXCursor child, CXCursor, CXClientData data) {
        if (clang_getCursorKind(child) == CXCursor_ParmDecl)
          static_cast<std::vector<std::string>*>(data)->push_back(
              ClangReader::text(clang_getCursorSpelling(child)));
        return CXChildVisit_Continue;
      },
      &names);
  return names;
}

// The name a record or enum declared at `decl` is written by: the typedef
// right above it, else its tag; empty for an anonymous one.
std::string nameOf(CXCursor decl, const Peeled& peeled) {
  if (peeled.named) return ClangReader::text(clang_getCursorSpelling(peeled.typedefDecl));
  if (clang_Cursor_isAnonymous(decl)) return {};
  return ClangReader::text(clang_getCursorSpelling(decl));
}

// Appends `name` declared with the type spelled `spelled` ("const Bytef *"
// and "buf" give "const Bytef *buf"), or nothing for an unnamed one; false
// when the name would go inside the spelling (an array, a function
// pointer), which is then not written as it should be.
bool appendDeclarator(std::string& out, const std::string& spelled, const std::string& name) {
  out += spelled;
  if (spelled.find_first_of("([") != std::string::npos) return false;
  if (name.empty()) return true;
  if (!spelled.ends_with('*')) out += ' ';
  out += name;
  return true;
}

}  // namespace

struct Collector::State {
  CDeclarations::Declarations& out;
  CXPrintingPolicy policy = nullptr;
  std::unordered_map<std::string, std::uint32_t> records;    // by USR
  std::unordered_map<std::string, std::uint32_t> enums;      // by USR
  std::unordered_map<std::string, std::uint32_t> callbacks;  // by USR, or place
  std::vector<bool> namedByTypedef;                          // per record

  explicit State(CDeclarations::Declarations& into) : out(into) {}
  ~State() {
    if (policy) clang_PrintingPolicy_dispose(policy);
  }

  TypeUse use(CXType written, Place place, CXCursor declarer, const Where& where);
  TypeUse pointerUse(const Peeled& peeled, Place place, CXCursor declarer, const Where& where);
  TypeUse arrayUse(const CXType& type, Place place, CXCursor declarer, const Where& where);
  std::uint32_t record(const CXType& type, const Peeled& peeled);
  void layOut(const CXType& type, const std::string& usr, Record& record);
  std::uint32_t enumeration(const CXType& type, const Peeled& peeled);
  std::uint32_t callback(const CXType& function, const Peeled& peeled, CXCursor declarer,
                         const Where& where);
  TypeUse functionUse(const CXType& written, CXCursor declarer, const Where& where);
  const std::string& spelling(const CXType& type);
  std::string printed(CXCursor cursor);

  // What each written type of a function's parameters and results is, and
  // how it is spelled: a toolkit's header declares ten thousand functions
  // with a few thousand types.
  std::unordered_map<TypeKey, TypeUse, TypeKeyHash> functionUses;
  std::unordered_map<TypeKey, std::string, TypeKeyHash> spellings;
};

TypeUse Collector::State::functionUse(const CXType& written, CXCursor declarer,
                                      const Where& where) {
  TypeKey key = keyOf(written);
  auto found = functionUses.find(key);
  if (found != functionUses.end()) return found->second;
  TypeUse made = use(written, Place::Function, declarer, where);
  // A function pointer written in place is its place's own.
  if (made.kind != Kind::Callback || !out.callbacks[made.index].name.empty())
    functionUses.emplace(key, made);
  return made;
}

const std::string& Collector::State::spelling(const CXType& type) {
  auto [entry, added] = spellings.try_emplace(keyOf(type));
  if (added) entry->second = ClangReader::text(clang_getTypeSpelling(type));
  return entry->second;
}

std::string Collector::State::printed(CXCursor cursor) {
  if (!policy) {
    policy = clang_getCursorPrintingPolicy(cursor);
    clang_PrintingPolicy_setProperty(policy, CXPrintingPolicy_TerseOutput, 1);
  }
  return plainDeclaration(ClangReader::text(clang_getCursorPrettyPrinted(cursor, policy)));
}

TypeUse Collector::State::use(CXType written, Place place, CXCursor declarer, const Where& where) {
  Peeled peeled = peel(written);
  const CXType& type = peeled.type;
  switch (type.kind) {
    case CXType_Record:
      if (place == Place::Callback) return scalar(CType::Unbindable);
      return indexed(Kind::Record, CType::Unbindable, record(type, peeled));
    case CXType_Enum: {
      CType integer = ClangReader::classify(type);
      if (place == Place::Callback) return scalar(integer);
      return indexed(Kind::Enum, integer, enumeration(type, peeled));
    }
    case CXType_Pointer: return pointerUse(peeled, place, declarer, where);
    case CXType_ConstantArray:
    case CXType_IncompleteArray:
    case CXType_VariableArray: return arrayUse(type, place, declarer, where);
    case CXType_FunctionProto:
    case CXType_FunctionNoProto:
      // A parameter declared as a function is a pointer to one.
      if (place == Place::Callback) return plainPointer();
      return indexed(Kind::Callback, CType::Pointer, callback(type, peeled, declarer, where));
    default: {
      CType table = ClangReader::classify(type);
      if (table == CType::Pointer) return plainPointer();
      TypeUse use = scalar(table);
      // A member no table type holds (long double, __int128, a vector)
      // still takes its bytes.
      long long size = clang_Type_getSizeOf(type);
      if (use.kind == Kind::Unbindable && place == Place::Field && size > 0) use.count = size;
      return use;
    }
  }
}

TypeUse Collector::State::pointerUse(const Peeled& peeled, Place place, CXCursor declarer,
                                     const Where& where) {
  Peeled pointee = peel(clang_getPointeeType(peeled.type));
  if (isFunction(pointee.type)) {
    if (place == Place::Callback) return plainPointer();
    // The typedef of the function type itself, else the pointer's.
    const Peeled& naming = pointee.named ? pointee : peeled;
    return indexed(Kind::Callback, CType::Pointer, callback(pointee.type, naming, declarer, where));
  }
  if (ClangReader::classify(peeled.type) == CType::Text) return scalar(CType::Text);
  TypeUse use = plainPointer();
  if (place != Place::Function) return use;
  // A function reaches the record it takes through any number of pointers
  // (`GError **error` too).
  while (pointee.type.kind == CXType_Pointer) pointee = peel(clang_getPointeeType(pointee.type));
  if (pointee.type.kind == CXType_Record) {
    use.pointsToRecord = true;
    use.index = record(pointee.type, pointee);
  }
  return use;
}

TypeUse Collector::State::arrayUse(const CXType& type, Place place, CXCursor declarer,
                                   const Where& where) {
  // Only a member holds its elements; elsewhere an array is passed as a
  // pointer.
  if (place != Place::Field) return plainPointer();
  TypeUse use;
  use.kind = Kind::Array;
  use.scalar = CType::Pointer;
  long long count = clang_getArraySize(type);
  use.count = count > 0 ? std::uint64_t(count) : 0;  // a flexible array has none
  use.element.push_back(this->use(clang_getArrayElementType(type), place, declarer, where));
  return use;
}

std::uint32_t Collector::State::record(const CXType& type, const Peeled& peeled) {
  CXCursor decl = clang_getTypeDeclaration(type);
  std::string usr = ClangReader::text(clang_getCursorUSR(decl));
  auto [entry, added] = records.try_emplace(usr, std::uint32_t(out.records.size()));
  std::uint32_t index = entry->second;
  if (!added) {
    // First reached by its tag, now by its typedef: the typedef names it.
    if (peeled.named && !namedByTypedef[index]) {
      out.records[index].name = nameOf(decl, peeled);
      namedByTypedef[index] = true;
    }
    return index;
  }
  out.records.emplace_back();
  namedByTypedef.push_back(peeled.named);
  // Built apart: laying out the members adds the records they hold.
  Record made;
  made.name = nameOf(decl, peeled);
  made.isUnion = clang_getCursorKind(decl) == CXCursor_UnionDecl;
  layOut(type, usr, made);
  out.records[index] = std::move(made);
  return index;
}

void Collector::State::layOut(const CXType& type, const std::string& usr, Record& record) {
  long long size = clang_Type_getSizeOf(type);
  long long align = clang_Type_getAlignOf(type);
  CXCursor definition = clang_getCursorDefinition(clang_getTypeDeclaration(type));
  // Declared only, or declared wrongly: a handle, whose members nobody reads.
  if (size < 0 || align <= 0 || clang_Cursor_isNull(definition) ||
      clang_isInvalidDeclaration(definition))
    return;
  record.size = std::uint64_t(size);
  record.align = std::uint64_t(align);
  struct Visit {
    State* state;
    const std::string* usr;
    Record* record;
    bool laidOut = true;
  } visit{this, &usr, &record};
  clang_Type_visitFields(
      type,
      [](CXCursor field, CXClientData data) {
        Visit& v = *static_cast<Visit*>(data);
        long long offset = clang_Cursor_getOffsetOfField(field);
        if (offset < 0) {
          v.laidOut = false;
          return CXVisit_Break;
        }
        Field made;
        made.name = ClangReader::text(clang_getCursorSpelling(field));
        made.offsetBits = std::uint64_t(offset);
        if (clang_Cursor_isBitField(field)) made.bitWidth = clang_getFieldDeclBitWidth(field);
        Where where{v.usr, v.record->fields.size()};
        made.type = v.state->use(clang_getCursorType(field), Place::Field, field, where);
        v.record->fields.push_back(std::move(made));
        return CXVisit_Continue;
      },
      &visit);
  if (!visit.laidOut) {
    record.fields.clear();
    return;
  }
  record.complete = true;
}

std::uint32_t Collector::State::enumeration(const CXType& type, const Peeled& peeled) {
  CXCursor decl = clang_getTypeDeclaration(type);
  auto [entry, added] = enums.try_emplace(ClangReader::text(clang_getCursorUSR(decl)),
                                          std::uint32_t(out.enums.size()));
  if (!added) return entry->second;
  Enum made;
  made.name = nameOf(decl, peeled);
  made.integer = ClangReader::classify(type);
  bool isSigned = ClangReader::isSignedInteger(clang_getEnumDeclIntegerType(decl));
  struct Visit {
    Enum* made;
    bool isSigned;
  } visit{&made, isSigned};
  clang_visitChildren(
      decl,
      [](CXCursor child, CXCursor, CXClientData data) {
        if (clang_getCursorKind(child) != CXCursor_EnumConstantDecl) return CXChildVisit_Continue;
        Visit& v = *static_cast<Visit*>(data);
        // An unsigned value above 2^63-1 keeps its 64 bits.
        std::int64_t value =
            v.isSigned ? clang_getEnumConstantDeclValue(child)
                       : static_cast<std::int64_t>(clang_getEnumConstantDeclUnsignedValue(child));
        v.made->values.push_back({ClangReader::text(clang_getCursorSpelling(child)), value});
        return CXChildVisit_Continue;
      },
      &visit);
  out.enums.push_back(std::move(made));
  return entry->second;
}

std::uint32_t Collector::State::callback(const CXType& function, const Peeled& peeled,
                                         CXCursor declarer, const Where& where) {
  std::string key =
      peeled.named ? ClangReader::text(clang_getCursorUSR(peeled.typedefDecl)) : where.key();
  auto [entry, added] = callbacks.try_emplace(key, std::uint32_t(out.callbacks.size()));
  if (!added) return entry->second;
  Callback made;
  CXCursor named = peeled.named ? peeled.typedefDecl : declarer;
  if (peeled.named) made.name = ClangReader::text(clang_getCursorSpelling(peeled.typedefDecl));
  made.result = use(clang_getResultType(function), Place::Callback, named, where);
  if (function.kind == CXType_FunctionProto) {
    made.variadic = clang_isFunctionTypeVariadic(function) != 0;
    std::vector<std::string> names = parameterNames(named);
    int count = clang_getNumArgTypes(function);
    // Names only when the declaration gives one for each parameter.
    if (names.size() != std::size_t(count > 0 ? count : 0)) names.assign(count, "");
    for (int i = 0; i < count; ++i)
      made.parameters.emplace_back(
          names[i], use(clang_getArgType(function, unsigned(i)), Place::Callback, named, where));
  }
  out.callbacks.push_back(std::move(made));
  return entry->second;
}

Collector::Collector(CDeclarations::Declarations& into) : state_(std::make_unique<State>(into)) {
  // As many as a toolkit's header declares, as the prototypes are.
  into.functions.reserve(16384);
}

Collector::~Collector() = default;

void Collector::add(CXCursor cursor, const std::string& name,
                    const CDeclarations::Prototype& prototype) {
  State& state = *state_;
  auto [entry, added] = state.out.functions.try_emplace(name);
  if (!added) return;
  // Filled in place: the map's entries stay where they are while records
  // are added.
  CDeclarations::Function& made = entry->second;
  CXType type = clang_getCursorType(cursor);
  CXType result = clang_getResultType(type);
  made.result = state.functionUse(result, cursor, {&name, 0});
  // The declaration is put together from the spellings of its types, which
  // repeat, as clang's printer writes it: the printer itself takes as long
  // as all the rest. A declarator the name goes inside of (an array, a
  // function pointer) is left to the printer.
  std::string& text = made.declaration;
  text.reserve(96);
  bool composed = isFunction(type) && appendDeclarator(text, state.spelling(result), name);
  text += '(';
  std::size_t count = prototype.parameters.size();
  made.parameters.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    CXCursor argument = clang_Cursor_getArgument(cursor, unsigned(i));
    CXType written = clang_getCursorType(argument);
    made.parameters.push_back(state.functionUse(written, argument, {&name, i + 1}));
    if (i) text += ", ";
    composed =
        composed && appendDeclarator(text, state.spelling(written), prototype.parameters[i].name);
  }
  if (prototype.variadic)
    text += count ? ", ..." : "...";
  else if (count == 0 && !prototype.unprototyped)
    text += "void";
  text += ')';
  if (!composed) text = state.printed(cursor);
}

std::string plainDeclaration(const std::string& printed) {
  static constexpr std::string_view kAttribute = "__attribute__((";
  std::string plain;
  plain.reserve(printed.size());
  for (std::size_t i = 0; i < printed.size();) {
    if (printed.compare(i, kAttribute.size(), kAttribute) == 0) {
      // The group ends where its parentheses balance; string literals in
      // it hold no parenthesis that matters here.
      int depth = 0;
      std::size_t j = i + kAttribute.size() - 2;
      for (; j < printed.size(); ++j) {
        if (printed[j] == '(') ++depth;
        if (printed[j] == ')' && --depth == 0) break;
      }
      i = j + 1;
      continue;
    }
    char c = printed[i++];
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == ' ' && (plain.empty() || plain.back() == ' ')) continue;
    if ((c == ')' || c == ',') && !plain.empty() && plain.back() == ' ') plain.pop_back();
    plain += c;
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  if (plain.starts_with("extern ")) plain.erase(0, 7);
  return plain;
}

}  // namespace ClangRecords
