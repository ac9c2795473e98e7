/*
 * Tells whether a name is a reserved word by folding it to lower case in a stack buffer and
 * searching a sorted table. The search relies on the table's order, so a new word goes in at its
 * sorted place and the array's size grows with it. A word of more than 18 characters also needs a
 * larger kLongest, or it would be rejected before the search.
 */
#include "util/keywords.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Keywords {

namespace {

// Sorted by their lower-case form, which is how they are looked up.
constexpr std::array<std::string_view, 113> kKeywords = {
    "align", "and", "array", "as", "break", "calldebugger", "case", "compilercase",
    "compilerdefault", "compilerelse", "compilerelseif", "compilerendif", "compilerendselect",
    "compilererror", "compilerif", "compilerselect", "compilerwarning", "continue", "data",
    "datasection", "debug", "debuglevel", "declare", "declarec", "declarecdll", "declaredll",
    "declaremodule", "default", "define", "dim", "disableasm", "disabledebugger",
    "disableexplicit", "disablejs", "else", "elseif", "enableasm", "enabledebugger",
    "enableexplicit", "enablejs", "end", "enddatasection", "enddeclaremodule", "endenumeration",
    "endif", "endimport", "endinterface", "endmacro", "endmodule", "endprocedure", "endselect",
    "endstructure", "endstructureunion", "endwith", "enumeration", "enumerationbinary",
    "extends", "fakereturn", "for", "foreach", "forever", "global", "gosub", "goto", "if",
    "import", "importc", "includebinary", "includefile", "includepath", "interface", "list",
    "macro", "macroexpandedcount", "map", "module", "newlist", "newmap", "next", "not", "or",
    "procedure", "procedurec", "procedurecdll", "proceduredll", "procedurereturn", "protected",
    "prototype", "prototypec", "read", "redim", "repeat", "restore", "return", "runtime",
    "select", "shared", "static", "step", "structure", "structureunion", "swap", "threaded",
    "to", "undefinemacro", "until", "unusemodule", "usemodule", "wend", "while", "with",
    "xincludefile", "xor",
};

// Longer than any keyword: such a name needs no folding to be told apart.
constexpr std::size_t kLongest = 18;

}  // namespace

bool isKeyword(std::string_view name) {
  // This bound also keeps the loop below inside `folded`.
  if (name.empty() || name.size() > kLongest) return false;
  char folded[kLongest];
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Other bytes pass unchanged, so "SeLeCt" becomes "select" while a name with an accented
    // letter matches no entry.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    folded[i] = c;
  }
  // The view carries the length because `folded` has no terminator; "end" plus a NUL byte stays
  // four bytes long and differs from "end".
  return std::binary_search(kKeywords.begin(), kKeywords.end(),
                            std::string_view(folded, name.size()));
}

}  // namespace Keywords
