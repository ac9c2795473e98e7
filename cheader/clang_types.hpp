// What the header reader's libclang parts share about clang's types and
// strings. Included by the header reader alone, which links libclang.
#pragma once

#include "cheader/type_table.hpp"

#include <clang-c/Index.h>

#include <string>

namespace ClangReader {

// The characters of `string`, which is disposed.
std::string text(CXString string);

// The folder `path` lies in: "." for a bare name, "/" for one in the root.
std::string folderOf(const std::string& path);

// The type table's type for a parameter or result declared as `written`,
// typedefs followed: an enum as its integer type, an array or a function as
// a pointer, a pointer to const plain char as text.
TypeTable::CType classify(CXType written);

// True when `type`, typedefs followed, is one of C's signed integer types.
bool isSignedInteger(CXType type);

}  // namespace ClangReader
