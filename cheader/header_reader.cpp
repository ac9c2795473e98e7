/*
 * Reads a C header with libclang and maps the return and parameter types of the wanted functions
 * to the types a prototype can bind. The read function first screens the file's bytes, so clang is
 * neither loaded nor asked about a header that is missing, empty or binary. It then parses the
 * header, counts clang's errors and hands the unit's top-level cursors to Visitor, which writes
 * into the shared Reading. Errors in the header leave the status at Read; the caller finds them in
 * the count.
 */
#include "cheader/header_reader.hpp"

#include "cheader/clang_library.hpp"

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <type_traits>

namespace HeaderReader {

using TypeTable::CType;

// A void result is fine, but one variadic, unprototyped or unbindable part rules out the whole
// function.
bool Prototype::bindable() const {
  if (variadic || unprototyped || result == CType::Unbindable) return false;
  for (const auto& parameter : parameters)
    if (parameter.type == CType::Unbindable || parameter.type == CType::Void) return false;
  return true;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// What the bytes of `header` allow before clang is asked: Read when they
// may be a C text.
Status screen(const std::string& header) {
  // stat follows symbolic links, so a link to a regular file passes, while a folder or a device
  // counts as Missing.
  struct stat info;
  if (stat(header.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Status::Missing;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(header.c_str(), "rb"));
  if (!file) return Status::Missing;
  bool blank = true;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      char c = buffer[i];
      // One NUL byte anywhere is enough, so a UTF-16 header with ASCII text in it ends here as
      // NotText.
      if (c == '\0') return Status::NotText;
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') blank = false;
    }
  }
  // fread returns 0 on a failure as well as at the end; without this test a half-read file would
  // pass as Empty or Read.
  if (std::ferror(file.get())) return Status::Missing;
  return blank ? Status::Empty : Status::Read;
}

// "a/b.h" gives "a", "/b.h" gives "/" and "b.h" gives ".". The result is never empty for these, as
// a bare "-I" would take the next argument for its folder.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Keeps references only, so the api, the wanted names and the reading must outlive the visit.
class Visitor {
 public:
  Visitor(const ClangLibrary::Api& clang, const std::unordered_set<std::string_view>& wanted,
          Reading& reading)
      : clang_(clang), wanted_(wanted), reading_(reading) {}

  static CXChildVisitResult visit(CXCursor cursor, CXCursor, CXClientData data) {
    static_cast<Visitor*>(data)->declaration(cursor);
    // Continue does not descend into a cursor's children: C declares its functions at the top
    // level.
    return CXChildVisit_Continue;
  }

 private:
  // Takes ownership of the string: the characters are copied before libclang frees them, and a
  // null becomes empty text.
  std::string text(CXString string) const {
    const char* chars = clang_.getCString(string);
    std::string copy = chars ? chars : "";
    clang_.disposeString(string);
    return copy;
  }

  void declaration(CXCursor cursor) {
    if (clang_.getCursorKind(cursor) != CXCursor_FunctionDecl) return;
    std::string name = text(clang_.getCursorSpelling(cursor));
    // The first declaration of a name is the one kept; later ones are skipped.
    if (!wanted_.contains(name) || reading_.functions.contains(name)) return;
    reading_.functions.emplace(std::move(name), prototype(cursor));
  }

  Prototype prototype(CXCursor cursor) const {
    Prototype proto;
    // The canonical type sees through typedefs, so a function declared by way of a typedef still
    // shows its real kind.
    CXType type = clang_.getCanonicalType(clang_.getCursorType(cursor));
    proto.result = classify(clang_.getCursorResultType(cursor));
    // For "int f()" C says nothing about the parameters, so only the result is recorded.
    if (type.kind == CXType_FunctionNoProto) {
      proto.unprototyped = true;
      return proto;
    }
    proto.variadic = clang_.isFunctionTypeVariadic(type) != 0;
    int count = clang_.cursorGetNumArguments(cursor);
    for (int i = 0; i < count; ++i) {
      CXCursor argument = clang_.cursorGetArgument(cursor, static_cast<unsigned>(i));
      proto.parameters.push_back(
          {text(clang_.getCursorSpelling(argument)), classify(clang_.getCursorType(argument))});
    }
    return proto;
  }

  // Signedness is kept for char and short but dropped from int upwards: unsigned int gives Int.
  // Kinds not listed, such as a struct passed by value or long double, are Unbindable.
  CType classify(CXType written) const {
    CXType type = clang_.getCanonicalType(written);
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

  // An enum passes as its integer type, which clang sizes from its values.
  CType enumeration(CXType type) const {
    CXType integer = clang_.getCanonicalType(
        clang_.getEnumDeclIntegerType(clang_.getTypeDeclaration(type)));
    // For enum { A, B } clang picks unsigned int, so isSigned is false and the size 4; a negative
    // value would make it int and signed.
    bool isSigned = integer.kind == CXType_Char_S || integer.kind == CXType_SChar ||
                    integer.kind == CXType_Short || integer.kind == CXType_Int ||
                    integer.kind == CXType_Long || integer.kind == CXType_LongLong;
    return TypeTable::integerOfSize(clang_.typeGetSizeOf(integer), isSigned);
  }

  // A pointer to const plain char carries text in; any other is a pointer.
  CType pointer(CXType type) const {
    // The pointee of a canonical type is canonical too, so a typedef of char is recognised;
    // "signed char" and "unsigned char" are not plain char and give Pointer.
    CXType pointee = clang_.getPointeeType(type);
    bool plainChar = pointee.kind == CXType_Char_S || pointee.kind == CXType_Char_U;
    return plainChar && clang_.isConstQualifiedType(pointee) ? CType::Text : CType::Pointer;
  }

  const ClangLibrary::Api& clang_;
  const std::unordered_set<std::string_view>& wanted_;
  Reading& reading_;
};

}  // namespace

Reading read(const std::string& header, const std::vector<std::string>& flags,
             const std::unordered_set<std::string_view>& wanted) {
  Reading reading;
  reading.status = screen(header);
  if (reading.status != Status::Read) return reading;
  const ClangLibrary::Api* clang = ClangLibrary::api();
  if (!clang) {
    reading.status = Status::NoLibclang;
    return reading;
  }

  // Every error counted, not just clang's first twenty.
  std::vector<std::string> args = {"-x", "c", "-ferror-limit=0", "-I" + folderOf(header)};
  args.insert(args.end(), flags.begin(), flags.end());
  if (*ClangLibrary::resourceDir()) {
    args.push_back("-resource-dir");
    args.push_back(ClangLibrary::resourceDir());
  }
  // These pointers borrow from args, which must not change from here until the parse is over.
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());

  {
    // The unit is declared after the index and so is freed before it, as libclang needs; the block
    // ends both before the trim below.
    auto disposeIndex = [clang](CXIndex index) { clang->disposeIndex(index); };
    std::unique_ptr<std::remove_pointer_t<CXIndex>, decltype(disposeIndex)> index(
        clang->createIndex(0, 0), disposeIndex);
    if (!index) {
      reading.status = Status::Unparsed;
      return reading;
    }
    CXTranslationUnit raw = nullptr;
    CXErrorCode code = clang->parseTranslationUnit2(
        index.get(), header.c_str(), argv.data(), static_cast<int>(argv.size()), nullptr, 0,
        CXTranslationUnit_SkipFunctionBodies | CXTranslationUnit_KeepGoing, &raw);
    auto disposeUnit = [clang](CXTranslationUnit unit) { clang->disposeTranslationUnit(unit); };
    // Owned before the code is tested, so a unit handed back along with a failure is freed too.
    std::unique_ptr<std::remove_pointer_t<CXTranslationUnit>, decltype(disposeUnit)> unit(
        raw, disposeUnit);
    if (code != CXError_Success || !unit) {
      reading.status = Status::Unparsed;
      return reading;
    }

    for (unsigned i = 0, n = clang->getNumDiagnostics(unit.get()); i < n; ++i) {
      CXDiagnostic diagnostic = clang->getDiagnostic(unit.get(), i);
      // Fatal ranks above Error and is counted with it; warnings and notes are not.
      if (clang->getDiagnosticSeverity(diagnostic) >= CXDiagnostic_Error) ++reading.errors;
      clang->disposeDiagnostic(diagnostic);
    }
    Visitor visitor(*clang, wanted, reading);
    clang->visitChildren(clang->getTranslationUnitCursor(unit.get()), &Visitor::visit, &visitor);
  }
  // The unit was made of hundreds of thousands of small blocks; hand the
  // freed pages back so that the program's size returns to what it was.
  malloc_trim(0);
  return reading;
}

}  // namespace HeaderReader
