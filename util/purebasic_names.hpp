// The names of a PureBasic source: the characters a name may hold, the
// language's reserved words, and how names compare. Every name Tolvane writes
// (a binding variable, a prototype, a parameter, the library handle) is made
// here. No toolkit here.
#pragma once

#include <string>
#include <string_view>

namespace PureBasicNames {

// True when every byte of `text` is one of A-Z, a-z, 0-9 and "_" (an empty
// text is one): the text is a name as it stands.
bool isName(std::string_view text);

// Appends `text` as a name: every character (code point) outside A-Z, a-z,
// 0-9 and "_" written as one "_"; a byte that is not part of well-formed
// UTF-8 counts as one character. Never longer than `text`.
void appendIdentifier(std::string& out, std::string_view text);

// `text` as a name, as appendIdentifier writes it; a valid name comes back
// unchanged.
std::string identifier(std::string_view text);

// `name` with its ASCII letters in lower case, every other byte as it is:
// two names are one name to the compiler when their folded forms are equal.
std::string folded(std::string_view name);

// True when `name` is one of the language's keywords in any case ("read",
// "Read" and "READ" all are the keyword Read). Only ASCII letters are folded;
// a name with any other character is never a keyword.
bool isKeyword(std::string_view name);

// What a name must be followed by so that it names no keyword: "_" when
// `name` is a keyword (`select` is written `select_`), else nothing.
std::string_view keywordSuffix(std::string_view name);

// The file name of the library at `libraryPath`: its last component, a
// double quote leading the path skipped and the name ended at its first
// double quote ("\"/usr/lib/libz.so.1" gives "libz.so.1"). A view into
// `libraryPath`.
std::string_view libraryFileName(std::string_view libraryPath);

}  // namespace PureBasicNames
