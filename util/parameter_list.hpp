// Whether a Parameter(s) text is a parameter list that PureBasic compiles
// in a prototype. No toolkit here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ParameterList {

// The first reason `text` is not a prototype's parameter list, as a
// sentence that names the parameter; nullopt when it is one. A list is
// parameters separated by commas, blanks around each allowed, or nothing at
// all. A parameter is a name of letters, digits and "_" that does not begin
// with a digit and is no keyword, with an optional type: a native suffix
// (.b .a .c .w .u .l .i .q .f .d .s) or a pseudotype (.p-ascii, .p-utf8,
// .p-unicode, .p-bstr, .p-variant); or a pointer "*name", optionally typed
// by a structure's name ("*point.Point"). A default value may follow
// ("= 0", "= -1.5", "= #PB_Any", "= \"text\""). No name twice, in any case.
std::optional<std::string> problem(std::string_view text);

}  // namespace ParameterList
