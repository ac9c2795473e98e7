/*
 * Checks the text of a PureBasic include and collects its problems as strings instead of stopping
 * at the first. The raw bytes are tested for CR LF line ends; then the text is cut into lines, the
 * lines into statements, and a statement goes by its leading word to the handler for its kind.
 * Handlers take names and types apart with the shared helpers and record definitions in sets as
 * they go, so in this single pass from top to bottom a name counts as known only after its
 * definition. Names are compared lower-cased. The pieces passed around are views into the caller's
 * text, which must stay alive during the call.
 */
#include "support/purebasic_check.hpp"

#include <cctype>
#include <set>

namespace PureBasicCheck {

namespace {

// The language's reserved words, lower-cased: no name may be one, in any
// case.
const std::set<std::string> kKeywords = {
    "align", "and", "array", "as", "break", "calldebugger", "case", "compilercase",
    "compilerdefault", "compilerelse", "compilerelseif", "compilerendif", "compilerendselect",
    "compilererror", "compilerif", "compilerselect", "compilerwarning", "continue", "data",
    "datasection", "debug", "debuglevel", "declare", "declarec", "declarecdll", "declaredll",
    "declaremodule", "default", "define", "dim", "disableasm", "disabledebugger",
    "disableexplicit", "disablejs", "else", "elseif", "enableasm", "enabledebugger",
    "enableexplicit", "enablejs", "end", "enddatasection", "enddeclaremodule",
    "endenumeration", "endif", "endimport", "endinterface", "endmacro", "endmodule",
    "endprocedure", "endselect", "endstructure", "endstructureunion", "endwith",
    "enumeration", "enumerationbinary", "extends", "fakereturn", "for", "foreach", "forever",
    "global", "gosub", "goto", "if", "import", "importc", "includebinary", "includefile",
    "includepath", "interface", "list", "macro", "macroexpandedcount", "map", "module",
    "newlist", "newmap", "next", "not", "or", "procedure", "procedurec", "procedurecdll",
    "proceduredll", "procedurereturn", "protected", "prototype", "prototypec", "redim", "read",
    "repeat", "restore", "return", "runtime", "select", "shared", "static", "step", "structure",
    "structureunion", "swap", "threaded", "to", "undefinemacro", "until", "unusemodule",
    "usemodule", "wend", "while", "with", "xincludefile", "xor"};

// The native types' suffixes and the pseudotypes, lower-cased.
const std::set<std::string> kNative = {"b", "a", "c", "w", "u", "l", "i", "q", "f", "d", "s"};
const std::set<std::string> kPseudo = {"p-ascii", "p-utf8", "p-unicode", "p-bstr",
                                       "p-variant"};

// Lower-cases a copy, used for comparing names and keywords without regard to case. The cast to
// unsigned char is needed because std::tolower is undefined for negative values, which a plain
// char above 0x7F can be.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Digits count too, so leadingWord takes `1abc` as one word and isName can then refuse it whole.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Stricter than isWordChar: the ranges are spelled out so that the C locale cannot let other
// letters in. Empty text and a leading digit are refused.
bool isName(std::string_view text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text)
    if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_')
      return false;
  return true;
}

// Strips spaces and tabs from both ends by narrowing the view; nothing is copied, and blank text
// becomes empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The leading run of name characters of `text`.
std::string_view leadingWord(std::string_view text) {
  // Text that starts with another character gives an empty word, so `*p = 1` matches no keyword in
  // statement and ends up in assignment.
  std::size_t end = 0;
  while (end < text.size() && isWordChar(text[end])) ++end;
  return text.substr(0, end);
}

// Where the string literal that starts at `pos` ends (one past its closing
// quote); `~"..."` strings take backslash escapes.
std::size_t stringEnd(std::string_view text, std::size_t pos) {
  // `pos` must be at a quote or at the `~` right before one. In `~"a\"b"` the backslash at 3 moves
  // `i` on to 5, past the escaped quote, and the result is 7; without the `~` the quote at 4 would
  // end the string.
  bool escapes = text[pos] == '~';
  std::size_t i = pos + (escapes ? 2 : 1);
  while (i < text.size() && text[i] != '"') i += escapes && text[i] == '\\' ? 2 : 1;
  // For a string that is never closed this lies beyond text.size(): `"ab` gives 4 for 3
  // characters. checkLine detects the missing quote by that, so callers must compare before they
  // index.
  return i + 1;
}

// `text` cut at the commas outside strings and brackets.
std::vector<std::string_view> splitCommas(std::string_view text) {
  // `a, f(1, 2), "x,y"` gives three parts. Empty text gives one empty part, not none, which is why
  // parameters handles an empty list before it calls this.
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || (c == '~' && i + 1 < text.size() && text[i + 1] == '"')) {
      // One less than the end, since the loop's own ++i then steps past the closing quote.
      i = stringEnd(text, i) - 1;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.push_back(trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(trim(text.substr(start)));
  return parts;
}

// A name with its type: `[*]name[.type][rest]`.
struct Typed {
  bool pointer = false;
  std::string_view name;
  // Kept apart from `type` so that a dot with nothing after it (`a.`) is still seen: checkType
  // then gets an empty type and reports it.
  bool dotted = false;
  std::string_view type;  // after the dot; a pseudotype keeps its "-"
  std::string_view rest;  // what follows, trimmed
};

// Takes the parts off the front in order: `*text.p-utf8 = 0` gives pointer, name `text`, type
// `p-utf8` and rest `= 0`. It reports nothing; a missing name just stays empty, and the callers
// judge the parts.
Typed parseTyped(std::string_view text) {
  Typed typed;
  text = trim(text);
  if (!text.empty() && text[0] == '*') {
    typed.pointer = true;
    text.remove_prefix(1);
  }
  typed.name = leadingWord(text);
  text.remove_prefix(typed.name.size());
  if (!text.empty() && text[0] == '.') {
    typed.dotted = true;
    text.remove_prefix(1);
    // The pseudotypes contain a "-", which isWordChar does not accept, so leadingWord would cut
    // `p-utf8` down to `p`.
    std::size_t end = 0;
    while (end < text.size() && (isWordChar(text[end]) || text[end] == '-')) ++end;
    typed.type = text.substr(0, end);
    text.remove_prefix(end);
  }
  typed.rest = trim(text);
  return typed;
}

enum class Block { If, CompilerIf, Structure, StructureUnion };

// Holds the state of one pass over one file: what has been defined so far, which blocks are open
// and the problems found.
class Checker {
 public:
  std::vector<std::string> run(std::string_view file) {
    checkLineEnds(file);
    // A file that ends in LF gives no extra empty line after it, because `start` then equals the
    // size.
    for (std::size_t start = 0; start < file.size();) {
      std::size_t end = file.find('\n', start);
      if (end == std::string_view::npos) end = file.size();
      std::string_view line = file.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Counted before the line is checked, so report gives numbers that start at 1.
      ++line_;
      checkLine(line);
      start = end + 1;
    }
    // Blocks left open are reported under the number of the last line, outermost first.
    for (Block block : open_) report(std::string("a block is never closed: ") + blockName(block));
    // Moves the list out, so a Checker serves for one run.
    return std::move(problems_);
  }

 private:
  static const char* blockName(Block block) {
    switch (block) {
      case Block::If: return "If";
      case Block::CompilerIf: return "CompilerIf";
      case Block::Structure: return "Structure";
      case Block::StructureUnion: return "StructureUnion";
    }
    return "?";
  }

  void report(const std::string& what) {
    problems_.push_back("line " + std::to_string(line_) + ": " + what);
  }

  // Works on the whole file before line_ counts anything, so problems are added directly with byte
  // offsets instead of through report. An empty file passes.
  void checkLineEnds(std::string_view file) {
    if (file.find('\0') != std::string_view::npos) problems_.push_back("the file holds a NUL byte");
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (file[i] == '\r' && (i + 1 == file.size() || file[i + 1] != '\n'))
        problems_.push_back("a CR without LF at byte " + std::to_string(i));
      if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r'))
        problems_.push_back("an LF without CR at byte " + std::to_string(i));
    }
    if (!file.empty() && file.back() != '\n') problems_.push_back("the last line has no CR LF");
  }

  // Cuts the line into its statements (":" outside strings) up to a
  // comment (";" outside strings).
  void checkLine(std::string_view line) {
    // Where the current statement begins; a ":" moves it on. `a = 1 : b = 2 ; x` gives the
    // statements `a = 1` and `b = 2`.
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"' || (c == '~' && i + 1 < line.size() && line[i + 1] == '"')) {
        i = stringEnd(line, i) - 1;
        // stringEnd went past the line's end, so no closing quote was found. The loop stops here
        // too, and the text since `start` is still checked as a statement.
        if (i >= line.size()) report("a string is never closed");
      } else if (c == ';') {
        statement(trim(line.substr(start, i - start)));
        return;
      } else if (c == ':') {
        statement(trim(line.substr(start, i - start)));
        start = i + 1;
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        // Reported per byte: an é in UTF-8 gives two problems.
        report("a character outside ASCII outside a string or comment");
      }
    }
    statement(trim(line.substr(std::min(start, line.size()))));
  }

  bool inStructure() const {
    return !open_.empty() && (open_.back() == Block::Structure ||
                              open_.back() == Block::StructureUnion);
  }

  void open(Block block) { open_.push_back(block); }

  void close(Block block, const char* word) {
    if (open_.empty()) {
      report(std::string(word) + " without its opening");
      return;
    }
    // Nothing is popped on a mismatch, so the block that is really open can still meet its own
    // closing word. With If and then CompilerIf open, EndIf is reported, CompilerEndIf closes
    // properly, and the If is reported at the end of the file.
    if (open_.back() != block) {
      report(std::string(word) + " where " + blockName(open_.back()) + " is open");
      return;
    }
    open_.pop_back();
  }

  // The order of the tests matters: the words that end a structure or open a union come before the
  // inStructure test, which takes what is left in a structure as a field. What no keyword claims
  // falls through to assignment.
  void statement(std::string_view text) {
    if (text.empty()) return;
    if (text[0] == '#') return constant(text.substr(1));
    std::string word = lower(leadingWord(text));
    std::string_view rest = trim(text.substr(leadingWord(text).size()));
    if (word == "endstructure") return close(Block::Structure, "EndStructure");
    if (word == "endstructureunion") return close(Block::StructureUnion, "EndStructureUnion");
    if (word == "structureunion") {
      if (!inStructure()) report("StructureUnion outside a structure");
      // Opened even after the report, so that the lines inside are read as fields and
      // EndStructureUnion finds its block.
      return open(Block::StructureUnion);
    }
    if (inStructure()) return field(text);
    if (word == "prototype" || word == "prototypec") return prototype(rest);
    if (word == "structure") return structure(rest);
    if (word == "compilerif" || word == "compilerelseif") {
      if (word == "compilerif") open(Block::CompilerIf);
      return expression(rest);
    }
    if (word == "compilerelse") return;
    if (word == "compilerendif") return close(Block::CompilerIf, "CompilerEndIf");
    if (word == "if" || word == "elseif") {
      if (word == "if") open(Block::If);
      return expression(rest);
    }
    if (word == "else") return;
    if (word == "endif") return close(Block::If, "EndIf");
    if (word == "global") return declarations(rest);
    if (word == "define") return defineStatement(rest);
    if (word == "debug") return expression(rest);
    if (word == "end" || word == "enableexplicit" || word == "disableexplicit") {
      if (!rest.empty()) report("text after " + word);
      return;
    }
    if (word == "xincludefile" || word == "includefile") return;
    assignment(text);
  }

  // A type after a dot: native, or a structure or prototype defined above.
  // A pointer field may point to the structure it is part of.
  void checkType(std::string_view type, bool pseudotypeAllowed, bool pointer = false) {
    std::string lowered = lower(type);
    // Must come before the lookup below: structure has already put the open structure's name into
    // types_, so `.Node` by value inside Node would otherwise pass. A field `*next.Node` is
    // accepted.
    if (inStructure() && lowered == structure_) {
      // Not complete until its end: only a pointer may be typed by it.
      if (!pointer) report("a structure holds itself by value: ." + std::string(type));
      return;
    }
    if (kNative.count(lowered) || types_.count(lowered)) return;
    if (kPseudo.count(lowered)) {
      if (!pseudotypeAllowed) report("a pseudotype where none may stand: ." + lowered);
      return;
    }
    report("the type ." + std::string(type) + " is neither native nor defined above");
  }

  // A name that is defined here: valid, not a keyword, and new in `names`.
  void define(std::string_view name, std::set<std::string>& names, const std::string& what) {
    // An invalid name is not recorded; a keyword is reported but still recorded. Prototypes and
    // structures share types_, so one of each under the same name is a duplicate.
    if (!isName(name)) {
      report("not a valid name: " + what + " '" + std::string(name) + "'");
      return;
    }
    if (kKeywords.count(lower(name))) report("a keyword as a name: " + std::string(name));
    if (!names.insert(lower(name)).second)
      report(what + " defined twice (case aside): " + std::string(name));
  }

  void prototype(std::string_view text) {
    // `Prototype[C].X Name(...)`: the result type sticks to the keyword.
    if (!text.empty() && text[0] == '.') {
      // For `.i Name(a.l)` `end` stops at 2, the result is `i`, and the text goes on as
      // `Name(a.l)`. The result must be native: a structure defined above is refused here.
      std::size_t end = 1;
      while (end < text.size() && (isWordChar(text[end]) || text[end] == '-')) ++end;
      std::string result = lower(text.substr(1, end - 1));
      if (result.empty()) report("a prototype without its result type after the dot");
      else if (kPseudo.count(result)) report("a prototype's result is a pseudotype: ." + result);
      else if (!kNative.count(result)) report("a prototype's result is not a native type: ." + result);
      text = trim(text.substr(end));
    }
    std::string_view name = leadingWord(text);
    std::string_view rest = trim(text.substr(name.size()));
    define(name, types_, "prototype or structure");
    // The size test comes first because front and back need a non-empty view and the cut below
    // takes off two characters.
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') {
      report("a prototype without its parameter list in parentheses");
      return;
    }
    parameters(rest.substr(1, rest.size() - 2));
  }

  void parameters(std::string_view list) {
    if (trim(list).empty()) return;
    // A new set for each prototype, so different prototypes may use the same parameter names.
    std::set<std::string> names;
    for (std::string_view parameter : splitCommas(list)) {
      Typed typed = parseTyped(parameter);
      define(typed.name, names, "parameter");
      // Parameters are the one place where a pseudotype is allowed.
      if (typed.dotted) checkType(typed.type, true);
      if (!typed.rest.empty() && typed.rest[0] != '=')
        report("a parameter that is not [*]name[.type]: " + std::string(parameter));
    }
  }

  void structure(std::string_view text) {
    std::string_view name = leadingWord(text);
    define(name, types_, "prototype or structure");
    structure_ = lower(name);
    std::string_view rest = trim(text.substr(name.size()));
    // Each turn takes a word off or empties `rest`, so the loop ends. `Extends Base Align 4` takes
    // two turns; the value after Align is only required, not examined.
    while (!rest.empty()) {
      std::string word = lower(leadingWord(rest));
      rest = trim(rest.substr(word.size()));
      if (word == "extends") {
        std::string_view base = leadingWord(rest);
        if (!types_.count(lower(base))) report("Extends a structure not defined above");
        rest = trim(rest.substr(base.size()));
      } else if (word == "align") {
        if (rest.empty()) report("Align without its value");
        rest = {};
      } else {
        report("text after the structure's name: " + std::string(rest));
        rest = {};
      }
    }
    if (!open_.empty() && !(open_.back() == Block::CompilerIf))
      report("a structure inside another block");
    // Opened even when something was reported above, so that the following lines are read as
    // fields and EndStructure has its match.
    open(Block::Structure);
    // Field names need to be unique within one structure. A StructureUnion does not clear the set,
    // so its fields share the names of the structure around it.
    fields_.clear();
  }

  void field(std::string_view text) {
    Typed typed = parseTyped(text);
    define(typed.name, fields_, "field");
    if (typed.dotted) checkType(typed.type, false, typed.pointer);
    std::string_view rest = typed.rest;
    if (rest.empty()) return;
    // Braces give a length to a `.s` field only: `name.s{16}` passes, `name.l{16}` is reported.
    bool fixedString = rest.front() == '{' && typed.dotted && lower(typed.type) == "s";
    if ((rest.front() == '[' && rest.back() == ']') || (fixedString && rest.back() == '}')) {
      // Opening and closing brackets differ, so `rest` has at least two characters here and the
      // subtraction cannot wrap. `[8]` and `[#Max]` pass; `[]` and `[4][2]`, whose count reads
      // `4][2`, are reported.
      std::string_view count = trim(rest.substr(1, rest.size() - 2));
      bool number = !count.empty();
      for (char c : count) number = number && std::isdigit(static_cast<unsigned char>(c));
      bool constant = count.size() > 1 && count[0] == '#' && isName(count.substr(1));
      if (!number && !constant) report("an array size that is not a number: " + std::string(count));
      return;
    }
    report("a field that is not [*]name[.type][[N]]: " + std::string(text));
  }

  void constant(std::string_view text) {
    std::string_view name = leadingWord(text);
    std::string_view rest = text.substr(name.size());
    // The `$` of a string constant is dropped before the name is compared, so `#A$` and `#A` count
    // as one name. A keyword is accepted as a constant's name, as define is not used here.
    if (!rest.empty() && rest[0] == '$') rest.remove_prefix(1);
    if (!isName(name)) report("not a valid constant name: #" + std::string(name));
    else if (!constants_.insert(lower(name)).second)
      report("constant defined twice (case aside): #" + std::string(name));
    rest = trim(rest);
    if (rest.empty() || rest[0] != '=' || trim(rest.substr(1)).empty()) {
      report("a constant without its value: #" + std::string(name));
      return;
    }
    expression(rest.substr(1));
  }

  // `Global a.t [= value], ...`: each a new variable; its value may use
  // only variables declared before it.
  void declarations(std::string_view list) {
    for (std::string_view each : splitCommas(list)) {
      Typed typed = parseTyped(each);
      if (typed.dotted) checkType(typed.type, false);
      if (!typed.rest.empty()) {
        if (typed.rest[0] != '=') report("a declaration that is not name[.type] [= value]");
        else expression(typed.rest.substr(1));
      }
      // Comes after the value has been read, so `Global a = a` is reported while `Global a = 1, b
      // = a` passes. An empty part, as a trailing comma leaves, is reported as an invalid name.
      define(typed.name, variables_, "variable");
    }
  }

  // `Define.t a, b` or `Define a.t, b.t`.
  void defineStatement(std::string_view text) {
    if (!text.empty() && text[0] == '.') {
      // `Define.l a, b` gives the type `l`, checked once, and leaves `a, b` for declarations.
      std::string_view type = leadingWord(text.substr(1));
      checkType(type, false);
      text = trim(text.substr(1 + type.size()));
    }
    declarations(text);
  }

  void assignment(std::string_view text) {
    Typed typed = parseTyped(text);
    // Being the last resort of statement, this also reports a plain call such as `Foo(1)`, since
    // no "=" follows the name.
    if (typed.name.empty() || typed.rest.empty() || typed.rest[0] != '=') {
      report("not a statement of an include: " + std::string(text));
      return;
    }
    // A dotted name gets this one report and is not looked up as well, nor does it become
    // declared.
    if (typed.dotted) report("a variable defined by assignment, not declared: " + std::string(typed.name));
    else used(typed.name);
    expression(typed.rest.substr(1));
  }

  void used(std::string_view name) {
    if (!variables_.count(lower(name)))
      report("a variable used before it is declared: " + std::string(name));
  }

  // The variables an expression reads must be declared; calls, constants,
  // numbers and strings are taken as they are. Defined(NAME, ...) names
  // what it asks about, no variable.
  void expression(std::string_view text) {
    // In `p\x + f(n, #Max)` the names looked up are `p` and `n`: `\x` and `#Max` are skipped, and
    // `f` is a call, though its arguments are read as the scan goes on.
    for (std::size_t i = 0; i < text.size();) {
      char c = text[i];
      if (c == '"' || (c == '~' && i + 1 < text.size() && text[i + 1] == '"')) {
        i = stringEnd(text, i);
      } else if (c == '#' || c == '$' || c == '%' || std::isdigit(static_cast<unsigned char>(c)) ||
                 c == '\\') {
        // A constant, a number or a field after "\": its characters, no variable.
        for (++i; i < text.size() && (isWordChar(text[i]) || text[i] == '.'); ++i) {
        }
      } else if (isWordChar(c)) {
        std::string_view word = leadingWord(text.substr(i));
        std::size_t after = i + word.size();
        while (after < text.size() && text[after] == ' ') ++after;
        bool call = after < text.size() && text[after] == '(';
        if (call && lower(word) == "defined") {
          // Skips to the first ")" so that the name asked about is not taken for a variable;
          // without one, the rest of the text is skipped.
          std::size_t close = text.find(')', after);
          i = close == std::string_view::npos ? text.size() : close + 1;
          continue;
        }
        // Keywords pass because operators such as And, Or and Not stand in expressions as plain
        // words.
        if (!call && !kKeywords.count(lower(word))) used(word);
        i += word.size();
      } else {
        ++i;
      }
    }
  }

  std::vector<std::string> problems_;
  std::size_t line_ = 0;
  // The innermost block is last; close compares with that one alone.
  std::vector<Block> open_;
  // Stored without the marks around them: constants without "#", variables and fields without a
  // leading "*".
  std::set<std::string> variables_, types_, constants_, fields_;  // lower-cased
  // Meaningful only while inStructure holds, which checkType therefore tests first.
  std::string structure_;  // the open one (or the last closed), lower-cased
};

}  // namespace

// A new Checker per call, so nothing defined in one file carries over to the next. An empty result
// means that no problem was found.
std::vector<std::string> problems(std::string_view file) { return Checker().run(file); }

}  // namespace PureBasicCheck
