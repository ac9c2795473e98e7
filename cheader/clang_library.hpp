// libclang, opened when a header is first read rather than linked: loading
// it and the LLVM library under it costs a start-up tens of milliseconds,
// which a program that may never read a header should not pay. No toolkit
// here.
#pragma once

#include <clang-c/Index.h>

namespace ClangLibrary {

// The functions of libclang's C API that the header reader calls.
struct Api {
  decltype(&clang_createIndex) createIndex;
  decltype(&clang_disposeIndex) disposeIndex;
  decltype(&clang_parseTranslationUnit2) parseTranslationUnit2;
  decltype(&clang_disposeTranslationUnit) disposeTranslationUnit;
  decltype(&clang_getNumDiagnostics) getNumDiagnostics;
  decltype(&clang_getDiagnostic) getDiagnostic;
  decltype(&clang_getDiagnosticSeverity) getDiagnosticSeverity;
  decltype(&clang_disposeDiagnostic) disposeDiagnostic;
  decltype(&clang_getTranslationUnitCursor) getTranslationUnitCursor;
  decltype(&clang_visitChildren) visitChildren;
  decltype(&clang_getCursorKind) getCursorKind;
  decltype(&clang_getCursorSpelling) getCursorSpelling;
  decltype(&clang_getCursorType) getCursorType;
  decltype(&clang_getCursorResultType) getCursorResultType;
  decltype(&clang_Cursor_getNumArguments) cursorGetNumArguments;
  decltype(&clang_Cursor_getArgument) cursorGetArgument;
  decltype(&clang_isFunctionTypeVariadic) isFunctionTypeVariadic;
  decltype(&clang_getCanonicalType) getCanonicalType;
  decltype(&clang_getPointeeType) getPointeeType;
  decltype(&clang_isConstQualifiedType) isConstQualifiedType;
  decltype(&clang_getTypeDeclaration) getTypeDeclaration;
  decltype(&clang_getEnumDeclIntegerType) getEnumDeclIntegerType;
  decltype(&clang_Type_getSizeOf) typeGetSizeOf;
  decltype(&clang_getCString) getCString;
  decltype(&clang_disposeString) disposeString;
};

// libclang's functions, the library opened on the first call and kept for
// the rest of the run; nullptr when it cannot be opened or lacks one of
// them. Safe to call from any thread.
const Api* api();

// The folder of clang's own headers (stddef.h, stdarg.h, ...) for
// "-resource-dir", or empty when the one known at build time is missing
// and libclang is left to find its own.
const char* resourceDir();

}  // namespace ClangLibrary
