// The constant macros of a library's own headers, read from a unit libclang
// parsed with its detailed preprocessing record, in the header reader
// program. No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <clang-c/Index.h>

#include <memory>
#include <string>
#include <vector>

namespace ClangMacros {

// Every object-like macro that the library's own headers define and that
// evaluates to an integer, a floating-point number or string literals (see
// MacroValue), once each in the order first defined, with its value as the
// unit ends. The library's own headers are the header read, the files an own
// header includes with quotes, and every file below a folder given by an -I
// of the flags or below the header's own folder, a compiler's default folder
// (/usr/include, /usr/local/include, /usr/include/x86_64-linux-gnu, clang's
// resource folder's include) excepted. What they need of the unit's top
// level is noted while the reader walks it once for everything it answers.
class Constants {
 public:
  Constants();
  ~Constants();
  Constants(const Constants&) = delete;
  Constants& operator=(const Constants&) = delete;

  // Takes note of `cursor`, of kind `kind`, met on the unit's top level in
  // the unit's order; kinds the constants do not need are passed over.
  void see(CXCursor cursor, CXCursorKind kind);

  // The constants of the unit whose whole top level was seen, read from
  // `header` with `flags`, clang's resource folder being `resourceDir`.
  std::vector<CDeclarations::Constant> read(CXTranslationUnit unit, const std::string& header,
                                            const std::vector<std::string>& flags,
                                            const std::string& resourceDir);

  struct Found;

 private:
  std::unique_ptr<Found> found_;
};

}  // namespace ClangMacros
