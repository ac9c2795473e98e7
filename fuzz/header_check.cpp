#include "fuzz/header_check.hpp"

#include "app/list/function_row.hpp"
#include "export/extension_rule.hpp"
#include "export/header_builder.hpp"
#include "util/purebasic_names.hpp"

#include <glib.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace FuzzCheck {

namespace {

// Takes the input apart: each text is a length byte and that many bytes
// (fewer at the end of the input).
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return bytes_.empty(); }
  unsigned char byte() {
    if (bytes_.empty()) return 0;
    unsigned char b = static_cast<unsigned char>(bytes_[0]);
    bytes_.remove_prefix(1);
    return b;
  }
  std::string text() {
    std::size_t wanted = byte();
    std::size_t length = std::min(wanted, bytes_.size());
    std::string out(bytes_.substr(0, length));
    bytes_.remove_prefix(length);
    return out;
  }

 private:
  std::string_view bytes_;
};

// The bytes the file must hold for `text`, worked out with GLib's decoder:
// a well-formed character from U+0001 to U+00FF as its own byte, a higher
// one or U+0000 as nothing, a byte that starts no well-formed character as
// itself.
std::string expectedBytes(const std::string& text) {
  std::string out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (*p == '\0') {  // GLib's decoder reports a NUL as cut short
      ++p;
      continue;
    }
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += *p++;
      continue;
    }
    if (c <= 0xFF) out += static_cast<char>(c);
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string checkLines(const std::string& file, std::size_t ticked) {
  if (file.find('\0') != std::string::npos) return "the file holds a NUL byte";
  std::size_t lines = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\r' && (i + 1 == file.size() || file[i + 1] != '\n'))
      return "a CR without LF at byte " + std::to_string(i);
    if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r'))
      return "an LF without CR at byte " + std::to_string(i);
    if (file[i] == '\n') ++lines;
  }
  if (file.size() < 2 || file.compare(file.size() - 2, 2, "\r\n") != 0)
    return "the file does not end in CR LF";
  // A prototype and a binding per ticked row, the library block of six and
  // the two empty lines around it.
  if (lines != 2 * ticked + 8)
    return std::to_string(lines) + " lines for " + std::to_string(ticked) + " ticked rows";
  return {};
}

bool isName(std::string_view text) {
  for (char c : text)
    if (!g_ascii_isalnum(c) && c != '_') return false;
  return true;
}

// The number of characters in `text`: a well-formed UTF-8 sequence or a
// byte that starts none counts one.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = *p == '\0' ? 0 : g_utf8_get_char_validated(p, end - p);
    p = c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || c == 0
            ? p + 1
            : g_utf8_next_char(p);
    ++count;
  }
  return count;
}

// Each ticked row's prototype line opens with "PrototypeC.", and its
// binding line (the last lines, in row order) declares Global and binds a
// name of letters, digits and "_", one per character of the function name,
// to the prototype of the same name, through the header's handle; a name
// that is a keyword is bound as that name and "_".
std::string checkNames(const std::string& file, const std::vector<FunctionRow>& rows,
                       std::size_t ticked, const std::string& handle) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < file.size();) {
    std::size_t end = file.find("\r\n", start);
    lines.push_back(std::string_view(file).substr(start, end - start));
    start = end + 2;
  }
  std::size_t prototype = 0, binding = lines.size() - ticked;
  for (const FunctionRow& row : rows) {
    if (!row.ticked) continue;
    if (!lines[prototype++].starts_with("PrototypeC.")) return "a prototype line without PrototypeC.";
    std::string_view line = lines[binding++];
    if (!line.starts_with("Global ")) return "a binding line that does not declare its variable Global";
    line.remove_prefix(7);
    std::size_t dot = line.find('.');
    if (dot == std::string_view::npos) return "a binding line without a prototype";
    std::string_view variable = line.substr(0, dot);
    if (!isName(variable)) return "the bound variable is not a name: " + std::string(variable);
    if (PureBasicNames::isKeyword(variable)) return "a keyword is bound: " + std::string(variable);
    // The prototype's name: one character per character of the function name.
    std::string_view name = variable.substr(0, std::min(variable.size(), characters(row.name)));
    if (name.size() != characters(row.name))
      return "the bound variable has not one character per character of the function name";
    if (variable != std::string(name) + (PureBasicNames::isKeyword(name) ? "_" : ""))
      return "the bound variable is not the prototype's name: " + std::string(variable);
    std::string rest = ".proto_" + std::string(name) + " = GetFunction (" + handle + ",\"";
    if (line.substr(dot, rest.size()) != rest) return "a binding line's prototype or handle differs";
  }
  return {};
}

// The lower-cased extension of the last component, up to a double quote.
std::u32string extensionOf(const std::string& name) {
  auto slash = name.rfind('/');
  std::string component = slash == std::string::npos ? name : name.substr(slash + 1);
  auto dot = component.rfind('.');
  if (dot == std::string::npos) return {};
  std::string extension = component.substr(dot + 1);
  extension = extension.substr(0, extension.find('"'));
  std::u32string lowered;
  const char* p = extension.data();
  const char* end = p + extension.size();
  while (p < end) {
    gunichar c = *p == '\0' ? 0 : g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      lowered += U'\uFFFD';
      ++p;
      continue;
    }
    lowered += static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
    p = g_utf8_next_char(p);
  }
  return lowered;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string checkFileName(const std::string& chosen, int filterIndex) {
  std::string result = ExtensionRule::withHeaderExtension(chosen, filterIndex);
  std::u32string extension = extensionOf(chosen);
  bool kept = extension == U"pb" || extension == U"pbi";
  if (kept) {
    if (result != chosen) return "a name with a header extension was changed";
  } else {
    std::string appended = filterIndex != 0 ? ".pbi" : ".pb";
    if (!endsWith(result, appended)) return "the extension was not appended";
    std::string stem = result.substr(0, result.size() - appended.size());
    auto first = chosen.find_first_not_of(' ');
    std::string trimmed =
        first == std::string::npos ? "" : chosen.substr(first, chosen.find_last_not_of(' ') - first + 1);
    if (stem != trimmed) return "the name before the appended extension is not the trimmed name";
  }
  if (ExtensionRule::withHeaderExtension(result, filterIndex) != result)
    return "the rule changes its own result again";
  return {};
}

}  // namespace

std::string checkHeader(std::string_view bytes) {
  Reader in(bytes);
  int filterIndex = static_cast<signed char>(in.byte());
  std::string path = in.text();
  std::string chosen = in.text();
  std::vector<FunctionRow> rows;
  std::size_t ticked = 0;
  while (!in.done()) {
    FunctionRow row;
    row.ticked = in.byte() & 1;
    row.name = in.text();
    row.parameters = in.text();
    row.returnType = in.text();
    ticked += row.ticked;
    rows.push_back(std::move(row));
  }

  std::string handle = HeaderBuilder::handleVariable(path);
  if (handle.rfind("hLib_", 0) != 0 || !isName(handle)) return "handle variable " + handle;

  std::string text = HeaderBuilder::build(path, rows);
  std::string file = HeaderBuilder::encode(text);
  if (file != expectedBytes(text)) return "the file's bytes are not the text's single bytes";
  if (std::string problem = checkLines(file, ticked); !problem.empty()) return problem;
  if (std::string problem = checkNames(file, rows, ticked, handle); !problem.empty()) return problem;
  return checkFileName(chosen, filterIndex);
}

}  // namespace FuzzCheck
