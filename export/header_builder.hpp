// The include file Tolvane writes: its text, built from the library path and
// the ticked rows, and the single-byte form of that text on disk.
#pragma once

#include "app/list/function_row.hpp"

#include <string>
#include <vector>

namespace HeaderBuilder {

// "hLib_" and the library stem: the library's file name
// (PureBasicNames::libraryFileName) cut before its first "."; made a name by
// PureBasicNames::identifier.
std::string handleVariable(const std::string& libraryPath);

// The header text (UTF-8): one prototype line per ticked row, an empty line,
// the six-line library block, an empty line, one binding line per ticked
// row; rows in the order given, every line ended by CR LF. The prototype
// `proto_NAME` and the bound variable `NAME` are made names by
// PureBasicNames::identifier, and a variable name that is a keyword in any
// case gets its PureBasicNames::keywordSuffix (`select_`); the quoted
// function name, the parameters and the path are copied as they are, except
// that a CR or LF in them is written as a blank: each statement stays on its
// one line.
std::string build(const std::string& libraryPath, const std::vector<FunctionRow>& rows);

// The file's bytes for `text`: U+0001..U+00FF as the byte of the same value,
// every other character (U+0000 included) left out; no byte-order mark, no
// terminator. A byte that is not part of well-formed UTF-8 (a file name in a
// single-byte encoding, say) is written as it stands. Plain ASCII text (the
// usual header) becomes the bytes as it is, without a copy.
std::string encode(std::string text);

}  // namespace HeaderBuilder
