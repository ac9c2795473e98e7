// PureBasic's reserved words: the names a binding variable or a prototype's
// parameter must not take. No toolkit here.
#pragma once

#include <string_view>

namespace Keywords {

// True when `name` is one of the language's keywords in any case ("read",
// "Read" and "READ" all are the keyword Read). Only ASCII letters are folded;
// a name with any other character is never a keyword.
bool isKeyword(std::string_view name);

}  // namespace Keywords
