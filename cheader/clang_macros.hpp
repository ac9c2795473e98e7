// The constant macros of a library's own headers, read from a unit libclang
// parsed with its detailed preprocessing record, in the header reader
// program. No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <clang-c/Index.h>

#include <string>
#include <vector>

namespace ClangMacros {

// Every object-like macro that the library's own headers define and that
// evaluates to an integer, a floating-point number or string literals (see
// MacroValue), once each in the order first defined, with its value as the
// unit ends. The library's own headers are `header`, the files an own header
// includes with quotes, and every file below a folder given by an -I of
// `flags` or below `header`'s own folder, a compiler's default folder
// (/usr/include, /usr/local/include, /usr/include/x86_64-linux-gnu,
// `resourceDir`/include) excepted.
std::vector<CDeclarations::Constant> constants(CXTranslationUnit unit, const std::string& header,
                                               const std::vector<std::string>& flags,
                                               const std::string& resourceDir);

}  // namespace ClangMacros
