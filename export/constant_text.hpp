// The constant macros of a C header as PureBasic constants, each guarded so
// that one the compiler already knows does not stop the compile. Text in
// UTF-8 as the include is built (HeaderBuilder::encode makes the file's
// ISO-8859-1 bytes). No toolkit here.
#pragma once

#include "cheader/c_declarations.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace ConstantText {

// Appends to `block` one line per constant, in order, ended by CR LF:
//   CompilerIf Not Defined(NAME, #PB_Constant) : #NAME = value : CompilerEndIf
// NAME made a name as a parameter list's names are (TypeTable::parameterNames:
// two that differ only in case, or a keyword, are made distinct). A name
// given twice, or already a key of `written` (folded, as the language
// compares names, to the C name it was written for), is written once: the
// names written are added to it, with no C name of their own.
// Integers in decimal, except that one beyond a signed 64-bit decimal's
// range (an unsigned value above 2^63-1, and -2^63) is written as $ and its
// 64 bits in hexadecimal, which PureBasic reads as the same Quad, the C
// value in a comment after it. Floating-point values in the shortest
// decimal that reads back as the same double. Strings as "...", or ~"..."
// with \" \\ \a \b \f \n \r \t \v where it holds those, other control
// characters as Chr(N) joined with +. A string that holds a NUL, or a
// character outside ISO-8859-1 (or bytes that are not UTF-8), which the file
// cannot carry, is not written: a comment line says so in its place.
void append(std::string& block, const std::vector<CDeclarations::Constant>& constants,
            std::unordered_map<std::string, std::string>& written);

// Appends the one guarded line of constant NAME, `value` written as it
// stands and `after` (a comment, or nothing) behind the guard, ended by
// CR LF; an enumerator's line is the same.
void appendGuarded(std::string& block, const std::string& name, const std::string& value,
                   const std::string& after = {});

}  // namespace ConstantText
