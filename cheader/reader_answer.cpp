#include "cheader/reader_answer.hpp"

#include "cheader/declarations_answer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <utility>
#include <vector>

namespace ReaderAnswer {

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

}  // namespace

std::string encode(const Reading& reading) {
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
  DeclarationsAnswer::encodeTypes(reading.declarations, text);
  text += "end " + std::to_string(reading.functions.size()) + "\n";
  return text;
}

std::optional<Reading> decode(std::string_view answer,
                              const std::unordered_set<std::string_view>* wanted) {
  // Every line is ended, the last one too: an answer cut short anywhere,
  // even within its last line, is no answer.
  if (!answer.ends_with('\n')) return std::nullopt;
  Lines lines(answer);
  if (lines.next() != kFirstLine) return std::nullopt;

  Reading reading;
  std::optional<std::string_view> line = lines.next();
  std::optional<std::string_view> status = line ? valueOf(*line, "status") : std::nullopt;
  if (status == "read")
    reading.status = Status::Read;
  else if (status == "unparsed")
    reading.status = Status::Unparsed;
  else
    return std::nullopt;
  line = lines.next();
  std::optional<std::string_view> errors = line ? valueOf(*line, "errors") : std::nullopt;
  std::optional<int> errorCount = errors ? countOf(*errors) : std::nullopt;
  if (!errorCount) return std::nullopt;
  reading.errors = *errorCount;

  // The lines are checked one at a time, and the names in one block: a
  // toolkit's header declares tens of thousands of functions, and what is
  // made here should leave no scattered blocks behind in the heap.
  std::vector<std::string_view> fields;
  std::vector<std::string_view> names;
  std::optional<std::string_view> end;
  DeclarationsAnswer::Decoder declarations(wanted);
  while ((line = lines.next()) && !(end = valueOf(*line, "end"))) {
    split(*line, fields);
    DeclarationsAnswer::Decoder::Line read = declarations.read(fields);
    if (read == DeclarationsAnswer::Decoder::Line::Malformed) return std::nullopt;
    if (read == DeclarationsAnswer::Decoder::Line::Taken) continue;
    if (declarations.midway() || !addFunction(wanted, fields, names, reading)) return std::nullopt;
    declarations.function(fields[1], (fields.size() - 4) / 2, fields[3] == "invalid");
  }
  std::optional<int> told = end ? countOf(*end) : std::nullopt;
  if (!told || std::size_t(*told) != names.size() || !lines.atEnd()) return std::nullopt;
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) return std::nullopt;
  if (!declarations.finish(reading.declarations)) return std::nullopt;
  if (reading.status == Status::Unparsed && (!names.empty() || declarations.any()))
    return std::nullopt;
  return reading;
}

}  // namespace ReaderAnswer
