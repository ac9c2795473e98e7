#include "export/header_builder.hpp"

#include "export/include_lines.hpp"
#include "util/purebasic_names.hpp"
#include "util/text.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace HeaderBuilder {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The first character of the Return-Type text, as its bytes; empty for an
// empty text. An ill-formed lead byte counts as one character.
std::string_view typeLetter(const std::string& returnType) {
  if (returnType.empty()) return {};
  std::size_t length = Text::decodeAt(returnType, 0).length;
  return std::string_view(returnType).substr(0, length ? length : 1);
}

// A function name as a name: the name itself when `valid` (every C function
// name; PureBasicNames::isName looks at it once per build, since the header
// of a large library is built from tens of thousands of rows), otherwise its
// mapped form, kept in `scratch`.
std::string_view nameOf(const std::string& name, bool valid, std::string& scratch) {
  if (valid) return name;
  scratch.clear();
  PureBasicNames::appendIdentifier(scratch, name);
  return scratch;
}

struct LineParts {
  static constexpr std::string_view global = "Global ";
  static constexpr std::string_view prototype = "PrototypeC.";
  static constexpr std::string_view proto = " proto_";
  static constexpr std::string_view bindingProto = ".proto_";
  static constexpr std::string_view getFunction = IncludeLines::kGetFunction;
  static constexpr std::string_view openQuote = ",\"";
  static constexpr std::string_view closeQuote = "\")\r\n";
};

// Every copied text (a name, a parameter list, the path) goes in through
// Text::appendOnOneLine: a CR or LF in it would end the statement's line
// early and leave a lone line end in the file.
using Text::appendOnOneLine;

void appendPrototype(std::string& out, const FunctionRow& row, bool validName,
                     std::string& scratch) {
  out += LineParts::prototype;
  appendOnOneLine(out, typeLetter(row.returnType));
  out += LineParts::proto;
  out += nameOf(row.name, validName, scratch);
  out += '(';
  appendOnOneLine(out, row.parameters);
  out += ")\r\n";
}

// The variable and the prototype are names; the quoted name is the one the
// library exports, so it stays exactly as listed. A variable may not be
// named by a keyword (libc's read and select are), so such a variable gets
// a "_" of its own; the prototype's name starts with "proto_" and needs none.
void appendBinding(std::string& out, const FunctionRow& row, bool validName,
                   const std::string& handle, std::string& scratch) {
  std::string_view name = nameOf(row.name, validName, scratch);
  out += LineParts::global;
  out += name;
  out += PureBasicNames::keywordSuffix(name);
  out += LineParts::bindingProto;
  out += name;
  out += LineParts::getFunction;
  appendOnOneLine(out, handle);
  out += LineParts::openQuote;
  appendOnOneLine(out, row.name);
  out += LineParts::closeQuote;
}

// Whether `soname` can stand between the quotes of an OpenLibrary line as
// it is: printable ASCII without a double quote (PureBasic's plain strings
// have no escapes), and not the path itself, which is tried already.
bool writableSoname(const std::optional<std::string>& soname, const std::string& libraryPath) {
  if (!soname || soname->empty() || *soname == libraryPath) return false;
  for (char c : *soname)
    if (c < 0x20 || c > 0x7E || c == '"') return false;
  return true;
}

std::string libraryBlock(const std::string& libraryPath, const std::string& handle,
                         const std::optional<std::string>& soname) {
  const bool retry = writableSoname(soname, libraryPath);
  std::string block;
  block.reserve(220 + 6 * handle.size() + libraryPath.size() + (retry ? soname->size() : 0));
  // OpenLibrary's result is pointer-sized: Integer, not Long. Global, as
  // every procedure that calls a bound function goes through it.
  block += LineParts::global;
  appendOnOneLine(block, handle);
  block += ".i\r\n";
  appendOnOneLine(block, handle);
  block += IncludeLines::kOpenLibrary;
  appendOnOneLine(block, libraryPath);
  block += "\")\r\n";
  if (retry) {
    // On another system the library may live in another folder: the name
    // it gives itself lets the system's library search find it.
    block += "If Not ";
    appendOnOneLine(block, handle);
    block += " : ";
    appendOnOneLine(block, handle);
    block += IncludeLines::kOpenLibrary;
    block += *soname;
    block += "\") : EndIf\r\n";
  }
  block += "If Not ";
  appendOnOneLine(block, handle);
  block += "\r\n";
  // The Debug line names the line of the first OpenLibrary, which stands
  // two lines above it, or three with the second try between them.
  block += retry ? "   Debug \"Error. Lib wasn't found in line \"+Str (#PB_Compiler_Line-3)\r\n"
                 : "   Debug \"Error. Lib wasn't found in line \"+Str (#PB_Compiler_Line-2)\r\n";
  block += "   End\r\n";
  block += "Endif\r\n";
  return block;
}

}  // namespace

std::string handleVariable(const std::string& libraryPath) {
  std::string_view file = PureBasicNames::libraryFileName(libraryPath);
  return PureBasicNames::identifier("hLib_" + std::string(file.substr(0, file.find('.'))));
}

namespace {

// The declared rows of `extras` that the build writes: ticked rows of
// `rows`, each with a function, in row order, one per row.
std::vector<const Declared*> declaredRows(const std::vector<FunctionRow>& rows,
                                          const Extras& extras) {
  std::vector<const Declared*> kept;
  kept.reserve(extras.declared.size());
  for (const Declared& declared : extras.declared) {
    if (declared.row >= rows.size() || !rows[declared.row].ticked) continue;
    if (!declared.bound.header || !declared.bound.function) continue;
    if (!kept.empty() && kept.back()->row >= declared.row) continue;
    kept.push_back(&declared);
  }
  return kept;
}

// The header block for the declared rows; empty when there are none, so
// that a file without a header's declarations stays as it was.
std::string headerBlock(const std::vector<const Declared*>& declared) {
  if (declared.empty()) return {};
  std::vector<IncludeBlock::Bound> bound;
  bound.reserve(declared.size());
  for (const Declared* each : declared) bound.push_back(each->bound);
  return IncludeBlock::text(bound);
}

}  // namespace

std::string build(const std::string& libraryPath, const std::vector<FunctionRow>& rows,
                  const Extras& extras) {
  const std::string handle = handleVariable(libraryPath);
  const std::string block = libraryBlock(libraryPath, handle, extras.soname);
  const std::vector<const Declared*> declared = declaredRows(rows, extras);
  const std::string headers = headerBlock(declared);

  // An upper bound of the size is known before anything is appended (a name
  // is never longer than the text it comes from), so the text grows once.
  std::size_t size = headers.size() + kCrLf.size() + block.size() + kCrLf.size();
  std::vector<std::string> comments;  // one per declared row
  comments.reserve(declared.size());
  for (const Declared* each : declared) {
    comments.push_back(IncludeBlock::comment(each->bound));
    size += comments.back().size();
  }
  std::vector<bool> validNames;  // one per ticked row
  for (const FunctionRow& row : rows) {
    if (!row.ticked) continue;
    validNames.push_back(PureBasicNames::isName(row.name));
    size += LineParts::prototype.size() + typeLetter(row.returnType).size() +
            LineParts::proto.size() + row.name.size() + 1 + row.parameters.size() + 3;
    size += LineParts::global.size() + 3 * row.name.size() + 1 +
            LineParts::bindingProto.size() + LineParts::getFunction.size() + handle.size() +
            LineParts::openQuote.size() + LineParts::closeQuote.size();
  }

  std::string text;
  text.reserve(size);
  text += headers;
  std::string scratch;
  std::size_t ticked = 0, comment = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].ticked) continue;
    if (comment < declared.size() && declared[comment]->row == i) text += comments[comment++];
    appendPrototype(text, rows[i], validNames[ticked++], scratch);
  }
  text += kCrLf;
  text += block;
  text += kCrLf;
  ticked = 0;
  for (const FunctionRow& row : rows)
    if (row.ticked) appendBinding(text, row, validNames[ticked++], handle, scratch);
  return text;
}

namespace {

// Whether all eight bytes of `word` lie in U+0001..U+007F, the ones that
// reach the file unchanged.
bool plainAscii(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  bool hasZero = ((word - kOnes) & ~word & kHighBits) != 0;
  return (word & kHighBits) == 0 && !hasZero;
}

// Whether every byte of `text` lies in U+0001..U+007F, so that the file's
// bytes are the text's own.
bool allPlainAscii(const std::string& text) {
  const char* in = text.data();
  std::size_t pos = 0;
  for (std::uint64_t word; pos + sizeof word <= text.size(); pos += sizeof word) {
    std::memcpy(&word, in + pos, sizeof word);
    if (!plainAscii(word)) return false;
  }
  for (; pos < text.size(); ++pos)
    if (in[pos] == '\0' || static_cast<unsigned char>(in[pos]) >= 0x80) return false;
  return true;
}

// Copies the eight-byte words of plain ASCII that follow one another from
// `text[pos]` on to `out`; returns the number of bytes copied.
std::size_t copyPlainWords(std::string_view text, std::size_t pos, char* out) {
  std::size_t copied = 0;
  for (std::uint64_t word; text.size() - pos - copied >= sizeof word; copied += sizeof word) {
    std::memcpy(&word, text.data() + pos + copied, sizeof word);
    if (!plainAscii(word)) break;
    std::memcpy(out + copied, &word, sizeof word);
  }
  return copied;
}

// Writes the file's byte for the character at `text[pos]` to `out` and
// moves `out` past it (nothing for U+0000 and above U+00FF); returns the
// number of text bytes the character took.
std::size_t encodeCharacter(std::string_view text, std::size_t pos, char*& out) {
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    *out = static_cast<char>(lead);
    out += lead != 0;
    return 1;
  }
  Text::Decoded decoded = Text::decodeAt(text, pos);
  if (decoded.length == 0) {
    *out++ = static_cast<char>(lead);  // ill-formed: the byte stands for itself
    return 1;
  }
  if (decoded.character <= 0xFF) *out++ = static_cast<char>(decoded.character);
  return decoded.length;
}

}  // namespace

std::string encode(std::string text) {
  if (allPlainAscii(text)) return text;
  // Never longer than the text: written in place, then cut to length.
  std::string bytes(text.size(), '\0');
  char* out = bytes.data();
  for (std::size_t pos = 0; pos < text.size();) {
    // Header text is nearly all ASCII: copied eight bytes at a time.
    std::size_t copied = copyPlainWords(text, pos, out);
    pos += copied;
    out += copied;
    if (pos < text.size()) pos += encodeCharacter(text, pos, out);
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

}  // namespace HeaderBuilder
