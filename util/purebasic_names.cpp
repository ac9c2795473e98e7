#include "util/purebasic_names.hpp"

#include "util/text.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace PureBasicNames {

namespace {

// A name may hold only letters A-Z and a-z, digits and "_"; any other byte
// would be read as an operator or a syntax error by the compiler. A table,
// since every name of every ticked row is looked at byte by byte.
constexpr std::array<bool, 256> kNameByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
  return table;
}();

bool nameByte(char c) { return kNameByte[static_cast<unsigned char>(c)]; }

// PureBasic compares names without regard to the case of ASCII letters.
char foldedByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

bool isName(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && nameByte(*p)) ++p;
  return p == end;
}

void appendIdentifier(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (nameByte(text[pos])) {
      out += text[pos++];
      continue;
    }
    out += '_';
    std::size_t length =
        static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : Text::decodeAt(text, pos).length;
    pos += length ? length : 1;
  }
}

std::string identifier(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  appendIdentifier(name, text);
  return name;
}

std::string folded(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = foldedByte(c);
  return key;
}

bool isKeyword(std::string_view name) {
  if (name.empty() || name.size() > kLongest) return false;
  // Folded on the stack: the export asks this of every bound name.
  char key[kLongest];
  std::transform(name.begin(), name.end(), key, foldedByte);
  return std::binary_search(kKeywords.begin(), kKeywords.end(), std::string_view(key, name.size()));
}

std::string_view keywordSuffix(std::string_view name) { return isKeyword(name) ? "_" : ""; }

std::string_view libraryFileName(std::string_view libraryPath) {
  std::string_view path = libraryPath;
  if (!path.empty() && path.front() == '"') path.remove_prefix(1);
  std::size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.find('"'));
}

}  // namespace PureBasicNames
