#include "cheader/clang_reader.hpp"

#include "cheader/clang_macros.hpp"
#include "cheader/clang_records.hpp"
#include "cheader/clang_types.hpp"

#include <clang-c/Index.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <type_traits>
#include <unordered_set>

namespace ClangReader {

using CDeclarations::Prototype;
using CDeclarations::Reading;
using CDeclarations::Status;
using TypeTable::CType;

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// The folder of clang's own headers (stddef.h, stdarg.h, ...) for
// "-resource-dir", or empty when the one known at build time is missing
// and libclang is left to find its own.
const char* resourceDir() {
  struct stat info;
  bool present = stat(TOLVANE_CLANG_RESOURCE_DIR "/include/stddef.h", &info) == 0;
  return present ? TOLVANE_CLANG_RESOURCE_DIR : "";
}

}  // namespace

std::string text(CXString string) {
  const char* chars = clang_getCString(string);
  std::string copy = chars ? chars : "";
  clang_disposeString(string);
  return copy;
}

bool isSignedInteger(CXType type) {
  switch (clang_getCanonicalType(type).kind) {
    case CXType_Char_S:
    case CXType_SChar:
    case CXType_Short:
    case CXType_Int:
    case CXType_Long:
    case CXType_LongLong: return true;
    default: return false;
  }
}

namespace {

// An enum passes as its integer type, which clang sizes from its values.
CType enumeration(CXType type) {
  CXType integer =
      clang_getCanonicalType(clang_getEnumDeclIntegerType(clang_getTypeDeclaration(type)));
  return TypeTable::integerOfSize(clang_Type_getSizeOf(integer), isSignedInteger(integer));
}

// A pointer to const plain char carries text in; any other is a pointer.
CType pointer(CXType type) {
  CXType pointee = clang_getPointeeType(type);
  bool plainChar = pointee.kind == CXType_Char_S || pointee.kind == CXType_Char_U;
  return plainChar && clang_isConstQualifiedType(pointee) ? CType::Text : CType::Pointer;
}

}  // namespace

CType classify(CXType written) {
  CXType type = clang_getCanonicalType(written);
  switch (type.kind) {
    case CXType_Void: return CType::Void;
    case CXType_Bool: return CType::Bool;
    case CXType_UChar: return CType::UnsignedChar;
    case CXType_Char_U:
    case CXType_Char_S:
    case CXType_SChar: return CType::Char;
    case CXType_Short: return CType::Short;
    case CXType_UShort: return CType::UnsignedShort;
    case CXType_Int:
    case CXType_UInt: return CType::Int;
    case CXType_Long:
    case CXType_ULong: return CType::Long;
    case CXType_LongLong:
    case CXType_ULongLong: return CType::LongLong;
    case CXType_Float: return CType::Float;
    case CXType_Double: return CType::Double;
    case CXType_Enum: return enumeration(type);
    case CXType_Pointer: return pointer(type);
    // A parameter declared as an array or a function is passed as a pointer.
    case CXType_ConstantArray:
    case CXType_IncompleteArray:
    case CXType_VariableArray:
    case CXType_FunctionProto:
    case CXType_FunctionNoProto: return CType::Pointer;
    default: return CType::Unbindable;
  }
}

namespace {

// True when `type`, as written, is or is made of a type clang could not
// read (an unknown name is read as int): its own declaration marked
// invalid, or a typedef, pointee, element, result or parameter that is.
// Past a pointer a structure or enum is not asked about, as a pointer to it
// passes the same whatever its members.
bool invalidType(CXType type, bool throughPointer = false) {
  switch (type.kind) {
    case CXType_Invalid: return true;
    case CXType_Typedef: {
      CXCursor declaration = clang_getTypeDeclaration(type);
      return clang_isInvalidDeclaration(declaration) ||
             invalidType(clang_getTypedefDeclUnderlyingType(declaration), throughPointer);
    }
    case CXType_Elaborated: return invalidType(clang_Type_getNamedType(type), throughPointer);
    case CXType_Record:
    case CXType_Enum:
      return !throughPointer && clang_isInvalidDeclaration(clang_getTypeDeclaration(type));
    case CXType_Pointer:
    case CXType_BlockPointer: return invalidType(clang_getPointeeType(type), true);
    case CXType_ConstantArray:
    case CXType_IncompleteArray:
    case CXType_VariableArray: return invalidType(clang_getArrayElementType(type), true);
    case CXType_FunctionProto:
      for (int i = 0, n = clang_getNumArgTypes(type); i < n; ++i)
        if (invalidType(clang_getArgType(type, static_cast<unsigned>(i)), throughPointer))
          return true;
      return invalidType(clang_getResultType(type), throughPointer);
    case CXType_FunctionNoProto: return invalidType(clang_getResultType(type), throughPointer);
    default: return false;
  }
}

// True when clang marked the function, one of its parameters or one of
// their types invalid: what it read there need not be what the header says.
bool invalidFunction(CXCursor cursor) {
  if (clang_isInvalidDeclaration(cursor) || invalidType(clang_getCursorResultType(cursor)))
    return true;
  for (int i = 0, n = clang_Cursor_getNumArguments(cursor); i < n; ++i) {
    CXCursor argument = clang_Cursor_getArgument(cursor, static_cast<unsigned>(i));
    if (clang_isInvalidDeclaration(argument) || invalidType(clang_getCursorType(argument)))
      return true;
  }
  return false;
}

// `checked`: whether clang reported errors, without which nothing it read
// is invalid and the walk through every type is saved.
Prototype prototype(CXCursor cursor, bool checked) {
  Prototype proto;
  if (checked && invalidFunction(cursor)) {
    proto.invalid = true;
    return proto;
  }
  CXType type = clang_getCanonicalType(clang_getCursorType(cursor));
  proto.result = classify(clang_getCursorResultType(cursor));
  if (type.kind == CXType_FunctionNoProto) {
    proto.unprototyped = true;
    return proto;
  }
  proto.variadic = clang_isFunctionTypeVariadic(type) != 0;
  int count = clang_Cursor_getNumArguments(cursor);
  for (int i = 0; i < count; ++i) {
    CXCursor argument = clang_Cursor_getArgument(cursor, static_cast<unsigned>(i));
    proto.parameters.push_back(
        {text(clang_getCursorSpelling(argument)), classify(clang_getCursorType(argument))});
  }
  return proto;
}

struct Walk {
  Reading& reading;
  ClangRecords::Collector& records;
  ClangMacros::Constants& constants;
  const std::unordered_set<std::string>* wanted;
};

// One walk of the top level serves the functions and the constants: a
// toolkit's unit holds tens of thousands of cursors, macro expansions among
// them, and each walk over them costs milliseconds.
CXChildVisitResult visit(CXCursor cursor, CXCursor, CXClientData data) {
  Walk& walk = *static_cast<Walk*>(data);
  CXCursorKind kind = clang_getCursorKind(cursor);
  if (kind != CXCursor_FunctionDecl) {
    walk.constants.see(cursor, kind);
  } else {
    std::string name = text(clang_getCursorSpelling(cursor));
    if (walk.wanted && !walk.wanted->contains(name)) return CXChildVisit_Continue;
    auto [entry, added] = walk.reading.functions.try_emplace(std::move(name));
    if (added) {
      entry->second = prototype(cursor, walk.reading.errors > 0);
      if (!entry->second.invalid) walk.records.add(cursor, entry->first, entry->second);
    }
  }
  return CXChildVisit_Continue;
}

}  // namespace

void read(const std::string& header, const std::vector<std::string>& flags,
          const std::unordered_set<std::string>* wanted,
          const std::function<void(const Reading&)>& functionsRead,
          const std::function<void(const Reading&)>& answer) {
  // Every error counted, not just clang's first twenty.
  std::vector<std::string> args = {"-x", "c", "-ferror-limit=0", "-I" + folderOf(header)};
  args.insert(args.end(), flags.begin(), flags.end());
  if (*resourceDir()) {
    args.push_back("-resource-dir");
    args.push_back(resourceDir());
  }
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());

  Reading reading;
  std::unique_ptr<std::remove_pointer_t<CXIndex>, decltype(&clang_disposeIndex)> index(
      clang_createIndex(0, 0), &clang_disposeIndex);
  CXTranslationUnit raw = nullptr;
  CXErrorCode code =
      index ? clang_parseTranslationUnit2(
                  index.get(), header.c_str(), argv.data(), static_cast<int>(argv.size()),
                  nullptr, 0, CXTranslationUnit_SkipFunctionBodies | CXTranslationUnit_KeepGoing |
                                   CXTranslationUnit_DetailedPreprocessingRecord,
                  &raw)
            : CXError_Failure;
  std::unique_ptr<std::remove_pointer_t<CXTranslationUnit>, decltype(&clang_disposeTranslationUnit)>
      unit(raw, &clang_disposeTranslationUnit);
  if (code == CXError_Success && unit) {
    reading.status = Status::Read;
    // As many as a toolkit's header declares with what it includes, so that
    // the table seldom grows while the unit is walked.
    reading.functions.reserve(16384);
    for (unsigned i = 0, n = clang_getNumDiagnostics(unit.get()); i < n; ++i) {
      CXDiagnostic diagnostic = clang_getDiagnostic(unit.get(), i);
      if (clang_getDiagnosticSeverity(diagnostic) >= CXDiagnostic_Error) ++reading.errors;
      clang_disposeDiagnostic(diagnostic);
    }
    ClangRecords::Collector records(reading.declarations);
    ClangMacros::Constants constants;
    Walk walk{reading, records, constants, wanted};
    clang_visitChildren(clang_getTranslationUnitCursor(unit.get()), &visit, &walk);
    functionsRead(reading);
    reading.declarations.constants = constants.read(unit.get(), header, flags, resourceDir());
  }
  // The unit of a large header takes milliseconds to free: the answer goes
  // out first, so that nobody waits for that.
  answer(reading);
}

}  // namespace ClangReader
