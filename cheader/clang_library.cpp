/*
 * Loads libclang at run time and gives out its functions as a table of pointers. The first call of
 * api() opens the library and fills one static table through resolve(); later calls return the
 * same pointer. The table is given out whole or not at all, so callers test that one pointer and
 * not each function. resourceDir() shares nothing with the table and works whether or not the
 * library was opened.
 */
#include "cheader/clang_library.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

namespace ClangLibrary {

namespace {

// F is deduced from the slot, so the cast takes whatever type the Api field has: nothing checks
// that the name and the field belong together. A missing symbol leaves null in the slot.
template <class F>
bool resolve(void* handle, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  return slot != nullptr;
}

// Opens the library by its soname, as a linked program would find it, and
// resolves every function; the handle is never closed (libclang marks
// itself not to be unloaded anyway).
const Api* open() {
  void* handle = dlopen(TOLVANE_LIBCLANG_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static Api table;
  // The chain stops at the first name not found. A function added to Api needs its line here too;
  // without one its pointer stays null while the table still counts as complete.
  bool all = resolve(handle, "clang_createIndex", table.createIndex) &&
             resolve(handle, "clang_disposeIndex", table.disposeIndex) &&
             resolve(handle, "clang_parseTranslationUnit2", table.parseTranslationUnit2) &&
             resolve(handle, "clang_disposeTranslationUnit", table.disposeTranslationUnit) &&
             resolve(handle, "clang_getNumDiagnostics", table.getNumDiagnostics) &&
             resolve(handle, "clang_getDiagnostic", table.getDiagnostic) &&
             resolve(handle, "clang_getDiagnosticSeverity", table.getDiagnosticSeverity) &&
             resolve(handle, "clang_disposeDiagnostic", table.disposeDiagnostic) &&
             resolve(handle, "clang_getTranslationUnitCursor", table.getTranslationUnitCursor) &&
             resolve(handle, "clang_visitChildren", table.visitChildren) &&
             resolve(handle, "clang_getCursorKind", table.getCursorKind) &&
             resolve(handle, "clang_getCursorSpelling", table.getCursorSpelling) &&
             resolve(handle, "clang_getCursorType", table.getCursorType) &&
             resolve(handle, "clang_getCursorResultType", table.getCursorResultType) &&
             resolve(handle, "clang_Cursor_getNumArguments", table.cursorGetNumArguments) &&
             resolve(handle, "clang_Cursor_getArgument", table.cursorGetArgument) &&
             resolve(handle, "clang_isFunctionTypeVariadic", table.isFunctionTypeVariadic) &&
             resolve(handle, "clang_getCanonicalType", table.getCanonicalType) &&
             resolve(handle, "clang_getPointeeType", table.getPointeeType) &&
             resolve(handle, "clang_isConstQualifiedType", table.isConstQualifiedType) &&
             resolve(handle, "clang_getTypeDeclaration", table.getTypeDeclaration) &&
             resolve(handle, "clang_getEnumDeclIntegerType", table.getEnumDeclIntegerType) &&
             resolve(handle, "clang_Type_getSizeOf", table.typeGetSizeOf) &&
             resolve(handle, "clang_getCString", table.getCString) &&
             resolve(handle, "clang_disposeString", table.disposeString);
  return all ? &table : nullptr;
}

}  // namespace

const Api* api() {
  // A failed open is kept like a good one: null is returned for the rest of the run, with no
  // second try.
  static const Api* const table = open();
  return table;
}

const char* resourceDir() {
  // Looked up once; one header stands for the whole folder.
  static const bool present = [] {
    struct stat info;
    return stat(TOLVANE_CLANG_RESOURCE_DIR "/include/stddef.h", &info) == 0;
  }();
  return present ? TOLVANE_CLANG_RESOURCE_DIR : "";
}

}  // namespace ClangLibrary
