#include "cheader/reader_answer.hpp"

#include "cheader/declarations_answer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace ReaderAnswer {

using CDeclarations::Constant;
using CDeclarations::Prototype;
using CDeclarations::Reading;
using CDeclarations::Status;
using TypeTable::CType;

namespace {

constexpr std::string_view kFirstLine = "tolvane-header-reader 1";

constexpr std::array<std::pair<CType, std::string_view>, 14> kTypeWords = {{
    {CType::Void, "void"},
    {CType::Bool, "bool"},
    {CType::UnsignedChar, "uchar"},
    {CType::Char, "char"},
    {CType::Short, "short"},
    {CType::UnsignedShort, "ushort"},
    {CType::Int, "int"},
    {CType::Long, "long"},
    {CType::LongLong, "llong"},
    {CType::Float, "float"},
    {CType::Double, "double"},
    {CType::Text, "text"},
    {CType::Pointer, "pointer"},
    {CType::Unbindable, "unbindable"},
}};

}  // namespace

std::string_view wordOf(CType type) {
  for (const auto& [known, word] : kTypeWords)
    if (known == type) return word;
  return "unbindable";
}

std::optional<CType> typeOf(std::string_view word) {
  for (const auto& [type, known] : kTypeWords)
    if (known == word) return type;
  return std::nullopt;
}

namespace {

std::string_view kindOf(const Prototype& prototype) {
  if (prototype.invalid) return "invalid";
  if (prototype.unprototyped) return "unprototyped";
  return prototype.variadic ? "variadic" : "fixed";
}

// A count as the answer writes it: decimal digits only, within an int.
std::optional<int> countOf(std::string_view digits) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value > unsigned(INT_MAX))
    return std::nullopt;
  return static_cast<int>(value);
}

// The value of a line "KEY VALUE".
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ' ')
    return std::nullopt;
  return line.substr(key.size() + 1);
}

// The tab-separated fields of `line` into `fields`.
void split(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  for (std::size_t start = 0;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return;
    start = tab + 1;
  }
}

// The lines of an answer that ends in "\n", one by one, without it.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next() {
    if (rest_.empty()) return std::nullopt;
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return line;
  }
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// One "function" line, split at its tabs into `fields`, into `reading`
// (its prototype only when `wanted` names it or is null), its name added
// to `names`; false when it is not one.
bool addFunction(const std::unordered_set<std::string_view>* wanted,
                 const std::vector<std::string_view>& fields,
                 std::vector<std::string_view>& names, Reading& reading) {
  if (fields.size() < 4 || fields[0] != "function" || fields[1].empty() ||
      (fields.size() - 4) % 2 != 0)
    return false;
  Prototype prototype;
  std::optional<CType> result = typeOf(fields[2]);
  if (!result) return false;
  prototype.result = *result;
  if (fields[3] == "variadic")
    prototype.variadic = true;
  else if (fields[3] == "unprototyped")
    prototype.unprototyped = true;
  else if (fields[3] == "invalid")
    prototype.invalid = true;
  else if (fields[3] != "fixed")
    return false;
  // What clang could not read is told by its name alone.
  if (prototype.invalid && (*result != CType::Unbindable || fields.size() != 4)) return false;
  bool kept = !wanted || wanted->contains(fields[1]);
  for (std::size_t i = 4; i < fields.size(); i += 2) {
    std::optional<CType> type = typeOf(fields[i + 1]);
    if (!type) return false;
    if (kept) prototype.parameters.push_back({std::string(fields[i]), *type});
  }
  names.push_back(fields[1]);
  if (kept) reading.functions.emplace(std::string(fields[1]), std::move(prototype));
  return true;
}

void appendConstant(std::string& text, const Constant& constant) {
  text += "constant\t";
  text += constant.name;
  switch (constant.kind) {
    case Constant::Kind::Integer:
      text += constant.isUnsigned ? "\tuint\t" : "\tint\t";
      text += constant.isUnsigned ? std::to_string(static_cast<std::uint64_t>(constant.integer))
                                  : std::to_string(constant.integer);
      break;
    case Constant::Kind::Real: {
      char digits[64];
      auto [end, error] = std::to_chars(digits, digits + sizeof digits, constant.real);
      text += "\treal\t";
      text.append(digits, error == std::errc() ? end : digits);
      break;
    }
    case Constant::Kind::Text:
      text += "\ttext\t";
      for (char c : constant.text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F && byte != '\\') {
          text += c;
          continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
      }
      break;
  }
  text += '\n';
}

// The bytes of a "text" value, or nullopt when it is not written as
// appendConstant writes one.
std::optional<std::string> unescaped(std::string_view value) {
  std::string bytes;
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (byte != '\\') {
      bytes += value[i];
      continue;
    }
    auto digit = [&](std::size_t at) {
      char c = at < value.size() ? value[at] : ' ';
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (i + 3 >= value.size() + 0 || value[i + 1] != 'x' || digit(i + 2) < 0 || digit(i + 3) < 0)
      return std::nullopt;
    bytes += static_cast<char>(digit(i + 2) * 16 + digit(i + 3));
    i += 3;
  }
  return bytes;
}

// One "constant" line into `reading`, its name added to `names`; false when
// it is not one.
bool addConstant(std::string_view line, std::vector<std::string_view>& fields,
                 std::vector<std::string_view>& names, Reading& reading) {
  split(line, fields);
  if (fields.size() != 4 || fields[0] != "constant" || fields[1].empty()) return false;
  Constant constant;
  constant.name = fields[1];
  std::string_view kind = fields[2], value = fields[3];
  if (kind == "int" || kind == "uint") {
    // A sign is written only for a negative int.
    if (value.starts_with('+') || (kind == "uint" && value.starts_with('-'))) return false;
    constant.isUnsigned = kind == "uint";
    std::optional<std::int64_t> integer;
    if (constant.isUnsigned) {
      std::optional<std::uint64_t> bits = numberOf<std::uint64_t>(value);
      if (bits) integer = static_cast<std::int64_t>(*bits);
    } else {
      integer = numberOf<std::int64_t>(value);
    }
    if (!integer) return false;
    constant.integer = *integer;
  } else if (kind == "real") {
    std::optional<double> real = numberOf<double>(value);
    if (!real || !std::isfinite(*real) || value.find_first_of("inafINAF") != std::string_view::npos)
      return false;
    constant.kind = Constant::Kind::Real;
    constant.real = *real;
  } else if (kind == "text") {
    std::optional<std::string> bytes = unescaped(value);
    if (!bytes) return false;
    constant.kind = Constant::Kind::Text;
    constant.text = std::move(*bytes);
  } else {
    return false;
  }
  names.push_back(fields[1]);
  reading.declarations.constants.push_back(std::move(constant));
  return true;
}

}  // namespace

std::string encodeHead(const Reading& reading) {
  std::string text;
  // About what a function's lines take, its declaration's included, so
  // that the text grows seldom.
  text.reserve(64 + 240 * reading.functions.size());
  text += kFirstLine;
  text += "\nstatus ";
  text += reading.status == Status::Read ? "read" : "unparsed";
  text += "\nerrors " + std::to_string(reading.errors) + "\n";
  // Piece by piece: a large header declares tens of thousands of functions.
  for (const auto& [name, prototype] : reading.functions) {
    text += "function\t";
    text += name;
    text += '\t';
    text += prototype.invalid ? wordOf(CType::Unbindable) : wordOf(prototype.result);
    text += '\t';
    text += kindOf(prototype);
    if (prototype.invalid) {
      text += '\n';
      continue;
    }
    for (const auto& parameter : prototype.parameters) {
      text += '\t';
      text += parameter.name;
      text += '\t';
      text += wordOf(parameter.type);
    }
    text += '\n';
    DeclarationsAnswer::encodeDeclaration(reading.declarations, name, text);
  }
  text += "functions " + std::to_string(reading.functions.size()) + "\n";
  return text;
}

std::string encodeTail(const Reading& reading) {
  std::string text;
  for (const Constant& constant : reading.declarations.constants) appendConstant(text, constant);
  DeclarationsAnswer::encodeTypes(reading.declarations, text);
  text += "end " + std::to_string(reading.functions.size()) + "\n";
  return text;
}

std::string encode(const Reading& reading) { return encodeHead(reading) + encodeTail(reading); }

// Where the answer taken so far stands, and what it has told.
struct Decoding::State {
  enum class Stage { First, Status, Errors, Body, Ended, Bad };

  State(const std::unordered_set<std::string_view>* wanted, FunctionsTold functionsTold)
      : wanted(wanted), functionsTold(std::move(functionsTold)), declarations(wanted) {}

  void takeLines(std::string_view lines);
  Stage line(std::string_view line);
  Stage bodyLine(std::string_view line);
  std::optional<Reading> finish();

  const std::unordered_set<std::string_view>* wanted;
  FunctionsTold functionsTold;
  bool allFunctions = false;  // the answer has said that every function is told
  Stage stage = Stage::First;
  Reading reading;
  // The lines are checked one at a time, and the names in one block: a
  // toolkit's header declares tens of thousands of functions, and what is
  // made here should leave no scattered blocks behind in the heap.
  std::vector<std::string_view> fields;
  std::vector<std::string_view> names;
  std::vector<std::string_view> constantNames;
  std::optional<int> told;  // the end line's count
  DeclarationsAnswer::Decoder declarations;
  // The lines taken, which the names above point into, and the start of a
  // line whose end has not come yet.
  std::deque<std::string> blocks;
  std::string partial;
};

void Decoding::State::takeLines(std::string_view lines) {
  Lines each(lines);
  while (stage != Stage::Bad)
    if (std::optional<std::string_view> next = each.next())
      stage = line(*next);
    else
      return;
}

Decoding::State::Stage Decoding::State::line(std::string_view line) {
  switch (stage) {
    case Stage::First: return line == kFirstLine ? Stage::Status : Stage::Bad;
    case Stage::Status: {
      std::optional<std::string_view> status = valueOf(line, "status");
      if (status == "read")
        reading.status = Status::Read;
      else if (status == "unparsed")
        reading.status = Status::Unparsed;
      else
        return Stage::Bad;
      return Stage::Errors;
    }
    case Stage::Errors: {
      std::optional<std::string_view> errors = valueOf(line, "errors");
      std::optional<int> errorCount = errors ? countOf(*errors) : std::nullopt;
      if (!errorCount) return Stage::Bad;
      reading.errors = *errorCount;
      return Stage::Body;
    }
    case Stage::Body: return bodyLine(line);
    case Stage::Ended:  // bytes after the end
    case Stage::Bad: break;
  }
  return Stage::Bad;
}

Decoding::State::Stage Decoding::State::bodyLine(std::string_view line) {
  if (std::optional<std::string_view> end = valueOf(line, "end")) {
    told = countOf(*end);
    return told ? Stage::Ended : Stage::Bad;
  }
  if (std::optional<std::string_view> functions = valueOf(line, "functions")) {
    // Said once, after every function line and its declaration.
    std::optional<int> count = countOf(*functions);
    if (allFunctions || declarations.midway() || !count || std::size_t(*count) != names.size())
      return Stage::Bad;
    allFunctions = true;
    if (functionsTold) functionsTold(reading);
    return Stage::Body;
  }
  if (line.starts_with("constant\t")) {
    if (declarations.midway() || !addConstant(line, fields, constantNames, reading))
      return Stage::Bad;
    return Stage::Body;
  }
  split(line, fields);
  DeclarationsAnswer::Decoder::Line read = declarations.read(fields);
  if (read == DeclarationsAnswer::Decoder::Line::Malformed) return Stage::Bad;
  if (read == DeclarationsAnswer::Decoder::Line::Taken) return Stage::Body;
  if (allFunctions || declarations.midway() || !addFunction(wanted, fields, names, reading))
    return Stage::Bad;
  declarations.function(fields[1], (fields.size() - 4) / 2, fields[3] == "invalid");
  return Stage::Body;
}

std::optional<Reading> Decoding::State::finish() {
  // Every line is ended, the last one too: an answer cut short anywhere,
  // even within its last line, is no answer.
  if (stage != Stage::Ended || !partial.empty() || std::size_t(*told) != names.size())
    return std::nullopt;
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) return std::nullopt;
  std::sort(constantNames.begin(), constantNames.end());
  if (std::adjacent_find(constantNames.begin(), constantNames.end()) != constantNames.end())
    return std::nullopt;
  if (!declarations.finish(reading.declarations)) return std::nullopt;
  if (reading.status == Status::Unparsed &&
      (!names.empty() || !constantNames.empty() || declarations.any()))
    return std::nullopt;
  return std::move(reading);
}

Decoding::Decoding(const std::unordered_set<std::string_view>* wanted,
                   FunctionsTold functionsTold)
    : state_(std::make_unique<State>(wanted, std::move(functionsTold))) {}

Decoding::~Decoding() = default;

void Decoding::take(std::string_view bytes) {
  State& state = *state_;
  std::size_t last = bytes.rfind('\n');
  if (last == std::string_view::npos) {
    state.partial += bytes;
    return;
  }
  // The whole lines are kept where they stay, a line cut by the chunk's
  // end joined to its start.
  std::string& block = state.blocks.emplace_back();
  block.reserve(state.partial.size() + last + 1);
  block = state.partial;
  block += bytes.substr(0, last + 1);
  state.partial.assign(bytes.substr(last + 1));
  state.takeLines(block);
}

std::optional<Reading> Decoding::finish() { return state_->finish(); }

std::optional<Reading> decode(std::string_view answer,
                              const std::unordered_set<std::string_view>* wanted) {
  Decoding decoding(wanted);
  // Read where it lies: it outlives the decoding.
  std::size_t last = answer.rfind('\n');
  decoding.state_->takeLines(answer.substr(0, last == std::string_view::npos ? 0 : last + 1));
  decoding.state_->partial = answer.substr(last == std::string_view::npos ? 0 : last + 1);
  return decoding.finish();
}

}  // namespace ReaderAnswer
