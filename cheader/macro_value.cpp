#include "cheader/macro_value.hpp"

#include "cheader/c_expression.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

namespace MacroValue {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentifierPart(char c) { return isIdentifierStart(c) || isDigit(c); }

// The length of the quoted literal `text` begins with, its quotes included,
// or 0 when it is not closed.
std::size_t quotedLength(std::string_view text) {
  char quote = text[0];
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == quote) return i + 1;
    else if (text[i] == '\n') return 0;
  }
  return 0;
}

constexpr std::array<std::string_view, 29> kPunctuators = {
    "%:%:", "...", "<<=", ">>=", "->", "++", "--", "<<", ">>", "<=",
    ">=",   "==",  "!=",  "&&",  "||", "*=", "/=", "%=", "+=", "-=",
    "&=",   "^=",  "|=",  "##",  "<:", ":>", "<%", "%>", "%:",
};

// The length of the preprocessing token `text` begins with (not white
// space), or 0 when no token begins there.
std::size_t tokenLength(std::string_view text) {
  char c = text[0];
  if (isIdentifierStart(c)) {
    for (std::string_view prefix : {"u8", "u", "U", "L"}) {
      std::size_t n = prefix.size();
      if (text.starts_with(prefix) && text.size() > n && (text[n] == '"' || text[n] == '\'')) {
        std::size_t quoted = quotedLength(text.substr(n));
        return quoted ? n + quoted : 0;
      }
    }
    std::size_t i = 1;
    while (i < text.size() && isIdentifierPart(text[i])) ++i;
    return i;
  }
  if (isDigit(c) || (c == '.' && text.size() > 1 && isDigit(text[1]))) {
    std::size_t i = 1;
    while (i < text.size()) {
      if (std::string_view("eEpP").find(text[i]) != std::string_view::npos &&
          i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-'))
        i += 2;
      else if (isIdentifierPart(text[i]) || text[i] == '.')
        ++i;
      else
        break;
    }
    return i;
  }
  if (c == '"' || c == '\'') return quotedLength(text);
  for (std::string_view punctuator : kPunctuators)
    if (text.starts_with(punctuator)) return punctuator.size();
  return std::string_view("[](){}.&*+-~!/%<>^|?:;=,#").find(c) != std::string_view::npos ? 1 : 0;
}

bool isQuoted(std::string_view spelling) {
  std::size_t length = tokenLength(spelling);
  return length == spelling.size() && (spelling.back() == '"' || spelling.back() == '\'');
}

// A token in the middle of expansion: the macros it came out of, which it
// may not name again (C's rule that a macro does not expand within itself).
struct Piece {
  std::string spelling;
  bool spaceBefore = false;
  bool placemarker = false;  // an empty argument beside ##
  std::vector<std::string_view> hidden;
};

using Pieces = std::vector<Piece>;

// A bound on the tokens an expansion may make: a header whose macros grow
// without end (legal C) makes no constant, not an endless reading.
constexpr std::size_t kWorkLimit = 1 << 16;

class Expander {
 public:
  explicit Expander(Unit& unit) : unit_(unit) {}

  // `input` with every macro in it expanded, rescanned as C rescans.
  std::optional<Pieces> expand(Pieces input);

  // The replacement of `macro` named `name` for `arguments`, before the
  // rescan: parameters replaced, # and ## applied, every token hidden from
  // the macros in `hidden`.
  std::optional<Pieces> substitute(const Macro& macro, const std::vector<Pieces>& arguments,
                                   const std::vector<std::string_view>& hidden);

 private:
  bool spend(std::size_t tokens) { return (work_ += tokens) <= kWorkLimit; }

  Unit& unit_;
  std::size_t work_ = 0;
  std::deque<std::string> names_;  // what the hidden sets name; never moves
};

Piece pieceOf(const Token& token) { return {token.spelling, token.spaceBefore, false, {}}; }

bool hides(const Piece& piece, std::string_view name) {
  return std::find(piece.hidden.begin(), piece.hidden.end(), name) != piece.hidden.end();
}

// The arguments of a call whose "(" is at the stack's top (the stack is
// reversed: its back comes first), taken off it with their ")", which goes
// into `close`; nullopt when the call is not closed.
std::optional<std::vector<Pieces>> arguments(Pieces& stack, Piece& close) {
  stack.pop_back();
  std::vector<Pieces> args(1);
  for (int depth = 0;;) {
    if (stack.empty()) return std::nullopt;
    Piece piece = std::move(stack.back());
    stack.pop_back();
    if (piece.spelling == ")" && depth == 0) {
      close = std::move(piece);
      return args;
    }
    if (piece.spelling == "," && depth == 0) {
      args.emplace_back();
      continue;
    }
    if (piece.spelling == "(") ++depth;
    if (piece.spelling == ")") --depth;
    args.back().push_back(std::move(piece));
  }
}

// `args` matched to the parameters of `macro`: a variadic macro's extra
// arguments joined, with their commas, into __VA_ARGS__.
bool matchArguments(const Macro& macro, std::vector<Pieces>& args) {
  std::size_t count = macro.parameters.size();
  if (!macro.variadic) return args.size() == count || (count == 0 && args.size() == 1 && args[0].empty());
  std::size_t named = count - 1;
  if (args.size() < named) return false;
  if (args.size() == named) args.emplace_back();
  for (std::size_t i = count; i < args.size(); ++i) {
    args[count - 1].push_back({",", false, false, {}});
    for (Piece& piece : args[i]) args[count - 1].push_back(std::move(piece));
  }
  args.resize(count);
  return true;
}

std::optional<Pieces> Expander::expand(Pieces input) {
  std::reverse(input.begin(), input.end());
  Pieces stack = std::move(input), out;
  while (!stack.empty()) {
    if (!spend(1)) return std::nullopt;
    Piece piece = std::move(stack.back());
    stack.pop_back();
    const Macro* macro = nullptr;
    if (!piece.placemarker && isIdentifierStart(piece.spelling[0]) && !hides(piece, piece.spelling))
      macro = unit_.macro(piece.spelling);
    if (macro && macro->functionLike && (stack.empty() || stack.back().spelling != "(")) macro = nullptr;
    if (!macro) {
      out.push_back(std::move(piece));
      continue;
    }
    std::vector<Pieces> args;
    std::vector<std::string_view> hidden = piece.hidden;
    if (macro->functionLike) {
      Piece close;
      std::optional<std::vector<Pieces>> found = arguments(stack, close);
      if (!found || !matchArguments(*macro, *found)) return std::nullopt;
      args = std::move(*found);
      // What the call's name and its ")" both hide stays hidden.
      std::erase_if(hidden, [&](std::string_view name) { return !hides(close, name); });
    }
    hidden.push_back(names_.emplace_back(piece.spelling));
    std::optional<Pieces> replaced = substitute(*macro, args, hidden);
    if (!replaced || !spend(replaced->size())) return std::nullopt;
    if (!replaced->empty()) replaced->front().spaceBefore = piece.spaceBefore;
    for (auto it = replaced->rbegin(); it != replaced->rend(); ++it) stack.push_back(std::move(*it));
  }
  return out;
}

// `argument` as a string literal (the # operator): its tokens' spellings,
// one blank where white space was between them, and in its string and
// character literals every " and \ escaped.
Piece stringized(const Pieces& argument, bool spaceBefore) {
  std::string text = "\"";
  bool first = true;
  for (const Piece& piece : argument) {
    if (piece.placemarker) continue;
    if (!first && piece.spaceBefore) text += ' ';
    first = false;
    if (!isQuoted(piece.spelling)) {
      text += piece.spelling;
      continue;
    }
    for (char c : piece.spelling) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
  }
  return {text + "\"", spaceBefore, false, {}};
}

// `left` ## `right`, or nullopt when their spellings together are not one
// token (the behaviour is undefined).
std::optional<Piece> pasted(const Piece& left, const Piece& right) {
  if (left.placemarker) return right;
  if (right.placemarker) return left;
  std::string spelling = left.spelling + right.spelling;
  if (tokenLength(spelling) != spelling.size()) return std::nullopt;
  return Piece{std::move(spelling), left.spaceBefore, false, {}};
}

std::optional<Pieces> Expander::substitute(const Macro& macro, const std::vector<Pieces>& args,
                                           const std::vector<std::string_view>& hidden) {
  auto parameter = [&](std::size_t at) -> const Pieces* {
    if (!macro.functionLike || at >= macro.body.size()) return nullptr;
    const std::string& spelling = macro.body[at].spelling;
    auto found = std::find(macro.parameters.begin(), macro.parameters.end(), spelling);
    return found == macro.parameters.end() ? nullptr : &args[std::size_t(found - macro.parameters.begin())];
  };
  const std::vector<Token>& body = macro.body;
  Pieces out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const Pieces* argument = parameter(i);
    bool pasteNext = i + 1 < body.size() && body[i + 1].spelling == "##";
    if (macro.functionLike && body[i].spelling == "#") {
      const Pieces* named = parameter(i + 1);
      if (!named) return std::nullopt;
      out.push_back(stringized(*named, body[i].spaceBefore));
      ++i;
    } else if (body[i].spelling == "##") {
      if (out.empty() || i + 1 == body.size()) return std::nullopt;
      const Pieces* named = parameter(++i);
      Pieces right = named ? *named : Pieces{pieceOf(body[i])};
      if (right.empty()) right.push_back({"", false, true, {}});
      std::optional<Piece> joined = pasted(out.back(), right.front());
      if (!joined) return std::nullopt;
      out.back() = std::move(*joined);
      out.insert(out.end(), right.begin() + 1, right.end());
    } else if (argument) {
      std::optional<Pieces> replaced = pasteNext ? *argument : expand(*argument);
      if (!replaced) return std::nullopt;
      if (replaced->empty() && pasteNext) replaced->push_back({"", false, true, {}});
      if (!replaced->empty()) replaced->front().spaceBefore = body[i].spaceBefore;
      out.insert(out.end(), replaced->begin(), replaced->end());
    } else {
      out.push_back(pieceOf(body[i]));
    }
  }
  std::erase_if(out, [](const Piece& piece) { return piece.placemarker; });
  for (Piece& piece : out) piece.hidden.insert(piece.hidden.end(), hidden.begin(), hidden.end());
  return out;
}

}  // namespace

std::optional<std::vector<Token>> tokens(std::string_view text) {
  std::vector<Token> found;
  bool space = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n') {
      space = true;
      ++i;
    } else if (text.substr(i).starts_with("/*")) {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return std::nullopt;
      space = true;
      i = end + 2;
    } else if (text.substr(i).starts_with("//")) {
      break;
    } else {
      std::size_t length = tokenLength(text.substr(i));
      if (length == 0) return std::nullopt;
      found.push_back({std::string(text.substr(i, length)), space});
      space = false;
      i += length;
    }
  }
  return found;
}

std::optional<CDeclarations::Constant> evaluate(const std::string& name, const Macro& macro,
                                                Unit& unit) {
  if (macro.functionLike || macro.body.empty()) return std::nullopt;
  Expander expander(unit);
  std::optional<Pieces> replaced = expander.substitute(macro, {}, {name});
  std::optional<Pieces> expanded = replaced ? expander.expand(std::move(*replaced)) : std::nullopt;
  if (!expanded || expanded->empty()) return std::nullopt;
  std::vector<std::string_view> spellings;
  for (const Piece& piece : *expanded) spellings.push_back(piece.spelling);
  std::optional<CDeclarations::Constant> constant = CExpression::evaluate(spellings, unit);
  if (constant) constant->name = name;
  return constant;
}

}  // namespace MacroValue
