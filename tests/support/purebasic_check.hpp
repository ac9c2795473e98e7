// A checker of generated PureBasic include files by the language's rules
// that Tolvane relies on, with a small parser of its own: it shares no code
// with the program that writes the files, so that a fault there is not
// repeated here. It reads the file as if EnableExplicit were in force.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace PureBasicCheck {

// Every rule `file` (the bytes on disk) breaks, each as "line N: what", in
// the order met; empty for a valid file. The rules: CR LF line ends and no
// NUL byte; outside strings and comments, only ASCII; names made of
// letters, digits and "_", not starting with a digit and not a keyword in
// any case; every variable declared (Global, Define) before its first use;
// If/EndIf, CompilerIf/CompilerEndIf, Structure/EndStructure and
// StructureUnion/EndStructureUnion balanced and nested; structure fields
// and parameter lists well formed, no name twice in one of them; no
// prototype, structure, constant or global variable defined twice, case
// aside; a prototype's result a native type letter, never a pseudotype;
// each `.Type` used a native type, or a structure or prototype defined
// earlier in the file.
std::vector<std::string> problems(std::string_view file);

}  // namespace PureBasicCheck
