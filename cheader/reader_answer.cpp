#include "cheader/reader_answer.hpp"

#include <array>
#include <charconv>
#include <climits>
#include <utility>
#include <vector>

namespace ReaderAnswer {

using HeaderReader::Parameter;
using HeaderReader::Prototype;
using HeaderReader::Reading;
using HeaderReader::Status;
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

std::string_view kindOf(const Prototype& prototype) {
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

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// One "function" line into `reading` (its prototype only when `wanted`
// names it or is null); false when it is not one, or names a function that
// `seen` already holds.
bool addFunction(std::string_view line, const std::unordered_set<std::string_view>* wanted,
                 std::unordered_set<std::string_view>& seen, Reading& reading) {
  std::vector<std::string_view> fields = fieldsOf(line);
  if (fields.size() < 4 || fields[0] != "function" || fields[1].empty() ||
      (fields.size() - 4) % 2 != 0 || !seen.insert(fields[1]).second)
    return false;
  Prototype prototype;
  std::optional<CType> result = typeOf(fields[2]);
  if (!result) return false;
  prototype.result = *result;
  if (fields[3] == "variadic")
    prototype.variadic = true;
  else if (fields[3] == "unprototyped")
    prototype.unprototyped = true;
  else if (fields[3] != "fixed")
    return false;
  bool kept = !wanted || wanted->contains(fields[1]);
  for (std::size_t i = 4; i < fields.size(); i += 2) {
    std::optional<CType> type = typeOf(fields[i + 1]);
    if (!type) return false;
    if (kept) prototype.parameters.push_back({std::string(fields[i]), *type});
  }
  if (kept) reading.functions.emplace(std::string(fields[1]), std::move(prototype));
  return true;
}

}  // namespace

std::string encode(const Reading& reading) {
  std::string text;
  // About what a function's line takes, so that the text grows seldom.
  text.reserve(64 + 80 * reading.functions.size());
  text += kFirstLine;
  text += "\nstatus ";
  text += reading.status == Status::Read ? "read" : "unparsed";
  text += "\nerrors " + std::to_string(reading.errors) + "\n";
  for (const auto& [name, prototype] : reading.functions) {
    text += "function\t" + name + "\t";
    text += wordOf(prototype.result);
    text += '\t';
    text += kindOf(prototype);
    for (const auto& parameter : prototype.parameters) {
      text += "\t" + parameter.name + "\t";
      text += wordOf(parameter.type);
    }
    text += '\n';
  }
  text += "end " + std::to_string(reading.functions.size()) + "\n";
  return text;
}

std::optional<Reading> decode(std::string_view answer,
                              const std::unordered_set<std::string_view>* wanted) {
  // Every line is ended, the last one too: an answer cut short anywhere,
  // even within its last line, is no answer.
  if (!answer.ends_with('\n')) return std::nullopt;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < answer.size();) {
    std::size_t end = answer.find('\n', start);
    lines.push_back(answer.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 4 || lines[0] != kFirstLine) return std::nullopt;

  Reading reading;
  std::optional<std::string_view> status = valueOf(lines[1], "status");
  if (status == "read")
    reading.status = Status::Read;
  else if (status == "unparsed")
    reading.status = Status::Unparsed;
  else
    return std::nullopt;
  std::optional<std::string_view> errors = valueOf(lines[2], "errors");
  std::optional<int> errorCount = errors ? countOf(*errors) : std::nullopt;
  if (!errorCount) return std::nullopt;
  reading.errors = *errorCount;

  const std::size_t last = lines.size() - 1;
  std::unordered_set<std::string_view> seen;
  seen.reserve(last);
  for (std::size_t i = 3; i < last; ++i)
    if (!addFunction(lines[i], wanted, seen, reading)) return std::nullopt;
  std::optional<std::string_view> end = valueOf(lines[last], "end");
  std::optional<int> told = end ? countOf(*end) : std::nullopt;
  if (!told || std::size_t(*told) != seen.size()) return std::nullopt;
  if (reading.status == Status::Unparsed && !seen.empty()) return std::nullopt;
  return reading;
}

}  // namespace ReaderAnswer
