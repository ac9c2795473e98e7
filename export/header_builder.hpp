// The include file Tolvane writes: its text, built from the library path and
// the ticked rows, and the single-byte form of that text on disk.
#pragma once

#include "app/list/function_row.hpp"
#include "export/include_block.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace HeaderBuilder {

// "hLib_" and the library stem: the library's file name
// (PureBasicNames::libraryFileName) cut before its first "."; made a name by
// PureBasicNames::identifier.
std::string handleVariable(const std::string& libraryPath);

// A ticked row that a C header declares: its index in the rows given to
// build, and what the header says of it.
struct Declared {
  std::size_t row = 0;
  IncludeBlock::Bound bound;
};

// What is known of the library beyond its path and the rows.
struct Extras {
  // The name the library gives itself (ElfTables::soname), tried when the
  // path does not open; none, or one that is not plain printable ASCII
  // without a double quote (it could not stand in the quotes), adds no line.
  std::optional<std::string> soname;
  // The ticked rows a header declares, in row order.
  std::vector<Declared> declared;
};

// The header text (UTF-8): the header block (IncludeBlock::text) when any
// ticked row is declared, then one prototype line per ticked row (a row
// declared by a header has its IncludeBlock::comment line above it), an
// empty line, the library block, an empty line, one binding line per
// ticked row; rows in the order given, every line ended by CR LF.
//
// The library block declares the handle `Global`, opens the path and, when
// `extras` names a soname that is not the path, tries that name once more
// on the next line, so that the system's library search finds the library
// elsewhere; then the check whose Debug line names the line of the first
// OpenLibrary. A binding line declares its variable `Global`, so that the
// file compiles under EnableExplicit and procedures see every function.
//
// The prototype `proto_NAME` and the bound variable `NAME` are made names
// by PureBasicNames::identifier, and a variable name that is a keyword in
// any case gets its PureBasicNames::keywordSuffix (`select_`); the quoted
// function name, the parameters and the path are copied as they are,
// except that a CR or LF in them is written as a blank: each statement
// stays on its one line.
std::string build(const std::string& libraryPath, const std::vector<FunctionRow>& rows,
                  const Extras& extras = {});

// The file's bytes for `text`: U+0001..U+00FF as the byte of the same value,
// every other character (U+0000 included) left out; no byte-order mark, no
// terminator. A byte that is not part of well-formed UTF-8 (a file name in a
// single-byte encoding, say) is written as it stands. Plain ASCII text (the
// usual header) becomes the bytes as it is, without a copy.
std::string encode(std::string text);

}  // namespace HeaderBuilder
