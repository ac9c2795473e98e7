#include "cheader/clang_macros.hpp"

#include "cheader/clang_types.hpp"
#include "cheader/macro_value.hpp"

#include <cctype>
#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ClangMacros {

using CDeclarations::Constant;
using MacroValue::IntegerType;
using Found = Constants::Found;

// What the walk over the unit's top level finds.
struct Constants::Found {
  struct Definition {
    CXCursor cursor;
    CXFile file;
    bool functionLike;
    bool read = false;  // its tokens read into `macro` (nullopt: a form not read)
    std::optional<MacroValue::Macro> macro;
  };
  struct Inclusion {
    CXFile from;
    CXFile file;
    CXCursor cursor;
  };
  // Every macro definition in the order of the unit, and its name.
  std::vector<Definition> definitions;
  std::deque<std::string> names;
  // The index of each macro's last definition: the one in force as the unit ends.
  std::unordered_map<std::string_view, std::size_t> last;
  std::vector<Inclusion> inclusions;
  std::vector<CXCursor> enums;
  std::vector<CXCursor> typedefs;
};

namespace {

using ClangReader::text;

// `path` with its links and dots resolved, or as it is when it does not exist.
std::string realPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? path : real.string();
}

CXFile fileOf(CXCursor cursor) {
  CXFile file = nullptr;
  clang_getSpellingLocation(clang_getCursorLocation(cursor), &file, nullptr, nullptr, nullptr);
  return file;
}

// The tokens of `extent`, each with whether white space comes before it.
std::vector<MacroValue::Token> tokensOf(CXTranslationUnit unit, CXSourceRange extent) {
  CXToken* tokens = nullptr;
  unsigned count = 0;
  clang_tokenize(unit, extent, &tokens, &count);
  std::vector<MacroValue::Token> out;
  out.reserve(count);
  unsigned lastEnd = 0;
  for (unsigned i = 0; i < count; ++i) {
    CXSourceRange range = clang_getTokenExtent(unit, tokens[i]);
    unsigned start = 0, end = 0;
    clang_getSpellingLocation(clang_getRangeStart(range), nullptr, nullptr, nullptr, &start);
    clang_getSpellingLocation(clang_getRangeEnd(range), nullptr, nullptr, nullptr, &end);
    out.push_back({text(clang_getTokenSpelling(unit, tokens[i])), i > 0 && start != lastEnd});
    lastEnd = end;
  }
  clang_disposeTokens(unit, tokens, count);
  return out;
}

// The bytes of `extent` in the file it lies in, or nullopt when it lies in
// none (a macro the compiler predefines).
std::optional<std::string_view> sourceOf(CXTranslationUnit unit, CXSourceRange extent) {
  CXFile file = nullptr;
  unsigned start = 0, end = 0;
  clang_getSpellingLocation(clang_getRangeStart(extent), &file, nullptr, nullptr, &start);
  clang_getSpellingLocation(clang_getRangeEnd(extent), nullptr, nullptr, nullptr, &end);
  std::size_t size = 0;
  const char* contents = file ? clang_getFileContents(unit, file, &size) : nullptr;
  if (!contents || end < start || end > size) return std::nullopt;
  return std::string_view(contents + start, end - start);
}

// A definition's tokens (its name first) as a macro; nullopt for a form not
// read (a named variadic parameter).
std::optional<MacroValue::Macro> macroOf(std::vector<MacroValue::Token> tokens, bool functionLike) {
  if (tokens.empty()) return std::nullopt;
  MacroValue::Macro macro;
  macro.functionLike = functionLike;
  std::size_t at = 1;
  if (functionLike) {
    if (tokens.size() < 3 || tokens[1].spelling != "(") return std::nullopt;
    for (at = 2; at < tokens.size() && tokens[at].spelling != ")"; ++at) {
      const std::string& word = tokens[at].spelling;
      if (word == ",") continue;
      if (word == "...") {
        macro.variadic = true;
        macro.parameters.push_back("__VA_ARGS__");
      } else if (macro.variadic || word == "__VA_ARGS__" || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) {
        return std::nullopt;
      } else {
        macro.parameters.push_back(word);
      }
    }
    if (at == tokens.size()) return std::nullopt;
    ++at;
  }
  macro.body.assign(tokens.begin() + static_cast<std::ptrdiff_t>(std::min(at, tokens.size())), tokens.end());
  return macro;
}

std::optional<IntegerType> integerType(CXType type) {
  type = clang_getCanonicalType(type);
  switch (type.kind) {
    case CXType_Bool: return IntegerType::Bool;
    case CXType_Char_S: return IntegerType::Char;
    case CXType_SChar: return IntegerType::SignedChar;
    case CXType_Char_U:
    case CXType_UChar: return IntegerType::UnsignedChar;
    case CXType_Short: return IntegerType::Short;
    case CXType_UShort: return IntegerType::UnsignedShort;
    case CXType_Int: return IntegerType::Int;
    case CXType_UInt: return IntegerType::UnsignedInt;
    case CXType_Long: return IntegerType::Long;
    case CXType_ULong: return IntegerType::UnsignedLong;
    case CXType_LongLong: return IntegerType::LongLong;
    case CXType_ULongLong: return IntegerType::UnsignedLongLong;
    case CXType_Enum: return integerType(clang_getEnumDeclIntegerType(clang_getTypeDeclaration(type)));
    default: return std::nullopt;
  }
}

// The unit as the evaluation asks for it: macros read from their tokens when
// first named, enumerators and typedefs gathered when first asked for.
class ClangUnit : public MacroValue::Unit {
 public:
  ClangUnit(CXTranslationUnit unit, Found& found) : unit_(unit), found_(found) {}

  const MacroValue::Macro* macro(std::string_view name) override {
    auto entry = found_.last.find(name);
    if (entry == found_.last.end()) return nullptr;
    Found::Definition& definition = found_.definitions[entry->second];
    if (!definition.read) {
      CXCursor cursor = definition.cursor;
      definition.read = true;
      definition.macro = macroOf(tokensOf(unit_, clang_getCursorExtent(cursor)), definition.functionLike);
    }
    // A form not read means nothing here, and what uses it is no constant.
    return definition.macro ? &*definition.macro : nullptr;
  }

  std::optional<MacroValue::Integer> enumerator(std::string_view name) override {
    if (!enumeratorsRead_) readEnumerators();
    auto found = enumerators_.find(name);
    if (found == enumerators_.end()) return std::nullopt;
    return found->second;
  }

  std::optional<IntegerType> integerTypedef(std::string_view name) override {
    if (!typedefsRead_) {
      typedefsRead_ = true;
      for (CXCursor cursor : found_.typedefs)
        typedefs_.emplace(spelled_.emplace_back(text(clang_getCursorSpelling(cursor))), cursor);
    }
    auto found = typedefs_.find(name);
    if (found == typedefs_.end()) return std::nullopt;
    return integerType(clang_getTypedefDeclUnderlyingType(found->second));
  }

 private:
  // C gives an enumerator whose value fits in int the type int; clang gives
  // any other the enum's own integer type.
  void readEnumerators() {
    enumeratorsRead_ = true;
    for (CXCursor cursor : found_.enums) {
      std::optional<IntegerType> type = integerType(clang_getEnumDeclIntegerType(cursor));
      if (!type) continue;
      auto visit = [](CXCursor child, CXCursor, CXClientData data) {
        auto& [self, type] = *static_cast<std::pair<ClangUnit*, IntegerType>*>(data);
        if (clang_getCursorKind(child) != CXCursor_EnumConstantDecl) return CXChildVisit_Continue;
        std::uint64_t bits = !MacroValue::isSigned(type) ? clang_getEnumConstantDeclUnsignedValue(child)
                                              : static_cast<std::uint64_t>(clang_getEnumConstantDeclValue(child));
        bool fitsInt = !MacroValue::isSigned(type) ? bits <= INT_MAX
                                        : static_cast<std::int64_t>(bits) >= INT_MIN &&
                                              static_cast<std::int64_t>(bits) <= INT_MAX;
        self->enumerators_.insert_or_assign(self->spelled_.emplace_back(text(clang_getCursorSpelling(child))),
                                            MacroValue::Integer{bits, fitsInt ? IntegerType::Int : type});
        return CXChildVisit_Continue;
      };
      std::pair<ClangUnit*, IntegerType> context{this, *type};
      clang_visitChildren(cursor, visit, &context);
    }
  }

  CXTranslationUnit unit_;
  Found& found_;
  bool enumeratorsRead_ = false;
  bool typedefsRead_ = false;
  std::deque<std::string> spelled_;  // the names the maps below hold
  std::unordered_map<std::string_view, MacroValue::Integer> enumerators_;
  std::unordered_map<std::string_view, CXCursor> typedefs_;
};

bool below(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.starts_with(folder) &&
         (folder.ends_with('/') || path[folder.size()] == '/');
}

// The folders whose files are the library's own: -I folders and the
// header's own, a compiler's default folder left out.
std::vector<std::string> ownFolders(const std::string& header, const std::vector<std::string>& flags,
                                    const std::string& resourceDir) {
  std::unordered_set<std::string> defaults = {
      realPath("/usr/include"), realPath("/usr/local/include"),
      realPath("/usr/include/x86_64-linux-gnu")};
  if (!resourceDir.empty()) defaults.insert(realPath(resourceDir + "/include"));
  std::vector<std::string> given;
  given.push_back(ClangReader::folderOf(header));
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] == "-I" && i + 1 < flags.size()) given.push_back(flags[++i]);
    else if (flags[i].starts_with("-I") && flags[i].size() > 2) given.push_back(flags[i].substr(2));
  }
  std::vector<std::string> folders;
  for (const std::string& folder : given)
    if (std::string real = realPath(folder); !defaults.contains(real)) folders.push_back(real);
  return folders;
}

// True when the definition `cursor` of a macro whose name is `length`
// bytes long spans its name alone (a header's guard): told without the
// cost of its tokens.
bool emptyBody(CXCursor cursor, std::size_t length) {
  CXSourceRange extent = clang_getCursorExtent(cursor);
  unsigned start = 0, end = 0;
  clang_getSpellingLocation(clang_getRangeStart(extent), nullptr, nullptr, nullptr, &start);
  clang_getSpellingLocation(clang_getRangeEnd(extent), nullptr, nullptr, nullptr, &end);
  return end >= start && end - start == length;
}

// True when the directive `cursor` names its file in quotes: after its "#"
// and its word (include, include_next, import), the first byte that is not
// a blank is a double quote.
bool quoted(CXTranslationUnit unit, CXCursor cursor) {
  std::optional<std::string_view> source = sourceOf(unit, clang_getCursorExtent(cursor));
  if (!source) return false;
  std::size_t at = source->find_first_not_of(" \t", source->starts_with('#') ? 1 : 0);
  while (at < source->size() && std::isalpha(static_cast<unsigned char>((*source)[at]))) ++at;
  at = source->find_first_not_of(" \t", at);
  return at < source->size() && (*source)[at] == '"';
}

// The library's own files among those the unit read.
std::unordered_set<CXFile> ownFiles(CXTranslationUnit unit, const Found& found, const std::string& header,
                                    const std::vector<std::string>& folders) {
  std::unordered_set<CXFile> own;
  own.insert(clang_getFile(unit, header.c_str()));
  std::unordered_set<CXFile> seen;
  for (const Found::Inclusion& inclusion : found.inclusions) {
    if (!inclusion.file || !seen.insert(inclusion.file).second) continue;
    // The path the file was opened by, links resolved when libclang did.
    std::string path = text(clang_File_tryGetRealPathName(inclusion.file));
    if (path.empty()) path = text(clang_getFileName(inclusion.file));
    for (const std::string& folder : folders)
      if (below(path, folder)) own.insert(inclusion.file);
  }
  // What an own file includes in quotes is its own, to any depth.
  for (bool grown = true; grown;) {
    grown = false;
    for (const Found::Inclusion& inclusion : found.inclusions)
      if (inclusion.file && own.contains(inclusion.from) && !own.contains(inclusion.file) &&
          quoted(unit, inclusion.cursor)) {
        own.insert(inclusion.file);
        grown = true;
      }
  }
  return own;
}

}  // namespace

Constants::Constants() : found_(std::make_unique<Found>()) {
  // About what a toolkit's header defines, so that the tables seldom grow.
  found_->definitions.reserve(16384);
  found_->last.reserve(16384);
}

Constants::~Constants() = default;

void Constants::see(CXCursor cursor, CXCursorKind kind) {
  Found& found = *found_;
  switch (kind) {
    case CXCursor_MacroDefinition: {
      bool functionLike = clang_Cursor_isMacroFunctionLike(cursor);
      found.last.insert_or_assign(found.names.emplace_back(text(clang_getCursorSpelling(cursor))),
                                  found.definitions.size());
      found.definitions.push_back(
          {cursor, functionLike ? nullptr : fileOf(cursor), functionLike, false, std::nullopt});
      break;
    }
    case CXCursor_InclusionDirective:
      found.inclusions.push_back({fileOf(cursor), clang_getIncludedFile(cursor), cursor});
      break;
    case CXCursor_EnumDecl: found.enums.push_back(cursor); break;
    case CXCursor_TypedefDecl: found.typedefs.push_back(cursor); break;
    default: break;
  }
}

std::vector<Constant> Constants::read(CXTranslationUnit unit, const std::string& header,
                                      const std::vector<std::string>& flags,
                                      const std::string& resourceDir) {
  Found& found = *found_;
  std::unordered_set<CXFile> own = ownFiles(unit, found, header, ownFolders(header, flags, resourceDir));
  ClangUnit evaluation(unit, found);
  std::vector<Constant> out;
  std::vector<bool> done(found.definitions.size());  // by the index of a name's last definition
  for (std::size_t i = 0; i < found.definitions.size(); ++i) {
    const Found::Definition& definition = found.definitions[i];
    if (definition.functionLike || !own.contains(definition.file)) continue;
    // Each name once, where it is first defined, with the value it has last.
    const std::string& name = found.names[i];
    std::size_t lastIndex = found.last[name];
    if (done[lastIndex]) continue;
    done[lastIndex] = true;
    if (emptyBody(found.definitions[lastIndex].cursor, name.size())) continue;
    const MacroValue::Macro* macro = evaluation.macro(name);
    if (!macro || macro->functionLike) continue;  // redefined as a function-like macro
    if (std::optional<Constant> constant = MacroValue::evaluate(name, *macro, evaluation))
      out.push_back(std::move(*constant));
  }
  return out;
}

}  // namespace ClangMacros
