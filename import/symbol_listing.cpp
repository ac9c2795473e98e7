#include "import/symbol_listing.hpp"

#include "util/text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cwctype>
#include <utility>

namespace SymbolListing {

namespace {

using namespace std::string_view_literals;

constexpr wchar_t kReplacement = Text::kReplacement;

// The bytes as wholeLines reads them.
enum ByteKind : unsigned char {
  kOther,     // anything that needs the byte-by-byte reading
  kRun,       // an ordinary plain byte, part of a field
  kBlank,     // a blank: a field ends and one separator begins
  kLineFeed,  // the record's end
};

// Neither a separator nor a line or record end.
bool isOrdinary(unsigned char byte) {
  return byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n';
}

// The first characters of a text, lower-cased one by one by `lower` (towlower
// or a table of its answers): at most kMax of them, and a count that tells
// whether the text is longer.
struct LowerHead {
  static constexpr std::size_t kMax = 5;
  wint_t c[kMax] = {};
  std::size_t count = 0;  // characters read, at most kMax + 1

  template <class Lower>
  LowerHead(std::string_view text, const Lower& lower) {
    std::size_t i = 0;
    while (i < text.size() && count <= kMax) {
      // A byte that starts no well-formed character reads as U+FFFD.
      Text::Decoded decoded = Text::decodeAt(text, i);
      wint_t ch = decoded.length ? static_cast<wint_t>(decoded.character)
                                 : static_cast<wint_t>(kReplacement);
      i += decoded.length ? decoded.length : 1;
      if (count < kMax) c[count] = lower(ch);
      ++count;
    }
  }
  bool startsWith(std::wstring_view prefix) const {
    if (count < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
      if (c[k] != static_cast<wint_t>(prefix[k])) return false;
    return true;
  }
  bool equals(std::wstring_view word) const {
    return count == word.size() && startsWith(word);
  }
};

template <class Lower>
std::optional<std::string_view> decide(std::string_view type, std::string_view ndx,
                                       std::string_view name, const Lower& lower) {
  if (name.empty()) return std::nullopt;
  if (auto at = name.find('@'); at != std::string_view::npos) {
    // Only BASE@@VERSION, the default version of a definition, is listed,
    // under BASE: that is the name a program looks the function up by.
    if (at == 0 || name.compare(at, 2, "@@") != 0) return std::nullopt;
    std::string_view version = name.substr(at + 2);
    if (version.empty() || version.find('@') != std::string_view::npos) return std::nullopt;
    name = name.substr(0, at);
  }
  if (LowerHead(ndx, lower).equals(L"und"sv)) return std::nullopt;
  if (!LowerHead(type, lower).equals(L"func"sv)) return std::nullopt;
  LowerHead lowered(name, lower);
  if (lowered.startsWith(L"sys_"sv) || lowered.startsWith(L"_sys_"sv) ||
      lowered.startsWith(L"pb_"sv))
    return std::nullopt;
  for (std::wstring_view exact : {L"_init"sv, L"main"sv, L"itoa"sv, L"_fini"sv})
    if (lowered.equals(exact)) return std::nullopt;
  return name;
}

}  // namespace

std::optional<std::string_view> decideRecord(std::string_view type, std::string_view ndx,
                                             std::string_view name) {
  return decide(type, ndx, name, [](wint_t ch) { return towlower(ch); });
}

// A table's title is shorter than this; a longer line is not kept whole.
constexpr std::size_t kLongestTitle = 4096;

Parser::Parser(NameSink sink, TitleSink titles)
    : sink_(std::move(sink)), titles_(std::move(titles)) {
  for (int b = 0; b < 128; ++b) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    char byte = static_cast<char>(b);
    std::size_t result = std::mbrtowc(&wide, &byte, 1, &state);
    plainAscii_[b] = result <= 1 && wide == static_cast<wchar_t>(b);
    lowerAscii_[b] = towlower(static_cast<wint_t>(b));
    asciiPlain_ = asciiPlain_ && plainAscii_[b];
    if (!plainAscii_[b]) continue;
    // A tab is a separator too, but one that wholeLines leaves to the
    // byte-by-byte reading: readelf writes none.
    kind_[b] = isOrdinary(static_cast<unsigned char>(b)) ? kRun
               : b == ' '                                  ? kBlank
               : b == '\n'                                 ? kLineFeed
                                                           : kOther;
  }
  type_.reserve(16);
  ndx_.reserve(16);
  name_.reserve(256);
}

void Parser::feed(std::string_view bytes) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  const char* slowTo = p;  // up to here, byte by byte
  while (p < end) {
    if (p >= slowTo && pendingBytes_ == 0 && line_ == Line::AtStart && nonEmptyLines_ >= 2) {
      p = wholeLines(p, end, slowTo);
      continue;
    }
    p = pendingBytes_ == 0 && plain(static_cast<unsigned char>(*p)) ? plainBytes(p, end)
                                                                    : decodeByte(p);
  }
}

// The bulk of every listing, read as the stages below read it: leading
// blanks dropped, each run of blanks one separator, field 3 the Type, 6 the
// Ndx and 7 the Name, the rest of the line ignored.
const char* Parser::wholeLines(const char* p, const char* end, const char*& slowTo) {
  auto lower = [this](wint_t ch) { return lowerCase(ch); };
  KindMasks kinds(p, end, *this);
  while (p < end) {
    const unsigned leading = std::countr_one(kinds.at(p).blank);
    const char* q = p + std::min<std::size_t>(leading, end - p);
    std::string_view fields[kRecordFields];
    // A title may begin with "S"; the byte-by-byte reading looks at it.
    const char* lineEnd =
        leading < 64 && q < end && *q != 'S' ? recordFields(kinds, q, end, fields) : nullptr;
    if (!lineEnd) {
      const char* found = static_cast<const char*>(std::memchr(q, '\n', end - q));
      slowTo = found ? found + 1 : end;
      return p;
    }
    if (auto name = decide(fields[3], fields[6], fields[7], lower)) sink_(*name);
    p = lineEnd + 1;
  }
  return p;
}

Parser::KindMasks::KindMasks(const char* start, const char* end, const Parser& parser)
    : start_(start), end_(end), parser_(parser) {}

Parser::ByteMasks Parser::KindMasks::at(const char* p) {
  const auto offset = static_cast<std::size_t>(p - start_);
  const std::size_t block = offset / 64;
  const unsigned shift = offset % 64;
  const ByteMasks& low = cached(block);
  if (shift == 0) return low;
  const ByteMasks& high = cached(block + 1);
  auto join = [shift](std::uint64_t below, std::uint64_t above) {
    return (below >> shift) | (above << (64 - shift));
  };
  return {join(low.blank, high.blank), join(low.lineFeed, high.lineFeed),
          join(low.other, high.other)};
}

const Parser::ByteMasks& Parser::KindMasks::cached(std::size_t block) {
  Slot& slot = slots_[block % 2];
  if (slot.block != block) {
    slot.block = block;
    slot.masks = parser_.masksAt(start_ + std::min(block * 64, std::size_t(end_ - start_)), end_);
  }
  return slot.masks;
}

Parser::ByteMasks Parser::masksAt(const char* p, const char* end) const {
  ByteMasks masks;
  const std::size_t count = std::min<std::size_t>(end - p, 64);
#ifdef __SSE2__
  // Sixteen bytes a step; in a locale where every ASCII byte is itself,
  // their kinds need no table: bytes from 128 up, tabs and carriage returns
  // are the others.
  if (asciiPlain_ && count == 64) {
    for (int k = 0; k < 4; ++k) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      auto bits = [k](__m128i set) {
        return std::uint64_t(unsigned(_mm_movemask_epi8(set))) << (16 * k);
      };
      masks.blank |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
      masks.lineFeed |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
      const __m128i ends = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
      const __m128i tabs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
      masks.other |= bits(_mm_or_si128(bytes, _mm_or_si128(ends, tabs)));
    }
    return masks;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char kind = kind_[static_cast<unsigned char>(p[i])];
    masks.blank |= std::uint64_t(kind == kBlank) << i;
    masks.lineFeed |= std::uint64_t(kind == kLineFeed) << i;
    masks.other |= std::uint64_t(kind == kOther) << i;
  }
  return masks;
}

// The fields are found 64 bytes at a time from masks of their kinds: a
// field begins at a byte that is no blank after a blank (or at `q`) and
// ends at the next blank; between two fields lies one run of blanks, so
// the fields are numbered in the order they begin.
const char* Parser::recordFields(KindMasks& kinds, const char* q, const char* end,
                                 std::string_view* fields) const {
  std::size_t field = 0;           // the number of the next field to begin
  std::uint64_t blankBefore = 1;   // the byte before the window: `q` begins a field
  const char* open = nullptr;      // a field that goes on past the window
  std::size_t openField = 0;
  for (const char* w = q; w < end; w += 64) {
    const ByteMasks masks = kinds.at(w);
    const auto held = static_cast<unsigned>(std::min<std::size_t>(end - w, 64));
    const unsigned stop = masks.lineFeed ? std::countr_zero(masks.lineFeed) : 64;
    if (stop == 64 && held < 64) return nullptr;  // the line does not end here
    const std::uint64_t line = stop == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << stop) - 1;
    if (masks.other & line) return nullptr;
    const std::uint64_t blank = masks.blank & line;
    const std::uint64_t afterBlank = (blank << 1) | blankBefore;
    const std::uint64_t fieldEnds = blank & ~afterBlank;
    std::uint64_t starts = ~blank & line & afterBlank;
    if (open) {
      const unsigned ends = fieldEnds ? std::countr_zero(fieldEnds) : stop;
      if (ends < 64) {
        fields[openField] = std::string_view(open, w + ends - open);
        open = nullptr;
      }
    }
    for (; starts && field < kRecordFields; starts &= starts - 1, ++field) {
      const unsigned at = std::countr_zero(starts);
      // A bracket that opens the Ndx field is a group of Vis's.
      if (field == 6 && w[at] == '[') return nullptr;
      const std::uint64_t later = fieldEnds & ~((std::uint64_t(2) << at) - 1);
      const unsigned ends = later ? std::countr_zero(later) : stop;
      if (ends < 64) {
        fields[field] = std::string_view(w + at, ends - at);
      } else {
        open = w + at;
        openField = field;
      }
    }
    if (stop < 64) return w + stop;
    blankBefore = blank >> 63;
  }
  return nullptr;
}

const char* Parser::plainBytes(const char* p, const char* end) {
  auto byte = static_cast<unsigned char>(*p);
  // The bulk of a listing: blanks and runs of ordinary characters inside a
  // passed line are taken without a call per character.
  if (line_ == Line::Passed && isOrdinary(byte)) {
    blanksBefore();
    const char* start = p;
    while (++p < end && kind_[static_cast<unsigned char>(*p)] == kRun) {
    }
    std::string_view run(start, p - start);
    if (titleLine_) keepForTitle(run);
    ordinary(run);
    return p;
  }
  if (byte == ' ') {
    blank();
    return p + 1;
  }
  lineCharacter(byte, std::string_view(p, 1));
  return p + 1;
}

const char* Parser::decodeByte(const char* p) {
  wchar_t wide = 0;
  std::size_t result = std::mbrtowc(&wide, p, 1, &state_);
  if (result == static_cast<std::size_t>(-2)) {
    ++pendingBytes_;
    return p + 1;
  }
  if (result == static_cast<std::size_t>(-1)) {
    // The bytes gathered so far are one bad sequence; the byte that broke
    // it is read again from the initial state, since it may start a
    // character of its own.
    state_ = std::mbstate_t{};
    bool again = pendingBytes_ > 0;
    pendingBytes_ = 0;
    undecodable();
    return again ? p : p + 1;
  }
  pendingBytes_ = 0;
  character(wide);
  return p + 1;
}

void Parser::finish() {
  if (pendingBytes_ > 0) {
    state_ = std::mbstate_t{};
    pendingBytes_ = 0;
    undecodable();
  }
  endLine();
}

void Parser::character(wchar_t c) {
  char utf8[4];
  std::size_t length = Text::encode(static_cast<char32_t>(c), utf8);
  lineCharacter(c, std::string_view(utf8, length));
}

void Parser::undecodable() { character(kReplacement); }

// Collecting stage: blank lines are skipped, the first two non-empty lines
// dropped, and every other line reaches the scanner without its leading and
// trailing blanks (tabs stay), ended by a carriage return.
void Parser::lineCharacter(wchar_t c, std::string_view utf8) {
  if (c == L'\n') {
    endLine();
    return;
  }
  if (c == L' ') {
    blank();
    return;
  }
  if (line_ == Line::AtStart) startLine(c);
  blanksBefore();
  if (titleLine_) keepForTitle(utf8);
  if (line_ == Line::Passed) scan(c, utf8);
}

// The first character of a non-empty line decides what becomes of it.
void Parser::startLine(wchar_t c) {
  titleLine_ = titles_ && c == L'S';
  title_.clear();
  if (nonEmptyLines_ < 2) {
    ++nonEmptyLines_;
    line_ = Line::Dropped;
  } else {
    line_ = Line::Passed;
  }
}

// The one rule for blanks: none counts at a line's start or end, and a run
// of them inside a line counts once, as one blank, when a character other
// than a blank follows it.
void Parser::blank() {
  if (line_ != Line::AtStart) pendingBlank_ = true;
}

void Parser::blanksBefore() {
  if (!pendingBlank_) return;
  pendingBlank_ = false;
  if (titleLine_) keepForTitle(" ");
  if (line_ == Line::Passed) separator();
}

void Parser::keepForTitle(std::string_view utf8) {
  if (title_.size() + utf8.size() > kLongestTitle)
    titleLine_ = false;
  else
    title_.append(utf8);
}

void Parser::endLine() {
  if (titleLine_)
    if (auto entries = tableTitleEntries(title_)) titles_(*entries);
  if (line_ == Line::Passed) scan(L'\r', "\r");
  line_ = Line::AtStart;
  pendingBlank_ = false;
  titleLine_ = false;
}

// Scanning stage: fields are numbered by the separator runs before them;
// field 3 is Type, 6 Ndx, 7 Name. A bracketed group that readelf writes right
// after Vis ("[VARIANT_PCS]", "[<localentry>: 8]") is part of Vis, so that
// Ndx and Name keep their numbers.
void Parser::scan(wchar_t c, std::string_view utf8) {
  if (c == L'\r')
    endRecord();
  else if (c == L' ' || c == L'\t')
    separator();
  else
    ordinary(utf8);
}

void Parser::separator() {
  if (inVisGroup_ || separator_) return;
  separator_ = true;
  ++field_;
}

void Parser::ordinary(std::string_view run) {
  while (!run.empty()) {
    if (inVisGroup_) {
      auto close = run.find(']');
      if (close == std::string_view::npos) return;
      inVisGroup_ = false;
      run.remove_prefix(close + 1);
      continue;
    }
    if (run[0] == '[' && separator_ && field_ == 6) {
      separator_ = false;
      field_ = 5;
      inVisGroup_ = true;
      run.remove_prefix(1);
      continue;
    }
    separator_ = false;
    if (field_ == 3)
      type_.append(run);
    else if (field_ == 6)
      ndx_.append(run);
    else if (field_ == 7)
      name_.append(run);
    return;
  }
}

void Parser::endRecord() {
  auto lower = [this](wint_t ch) { return lowerCase(ch); };
  if (auto name = decide(type_, ndx_, name_, lower)) sink_(*name);
  field_ = 0;
  separator_ = false;
  inVisGroup_ = false;
  type_.clear();
  ndx_.clear();
  name_.clear();
}

std::optional<std::size_t> tableTitleEntries(std::string_view line) {
  constexpr std::string_view kTitle = "Symbol table '";
  constexpr std::string_view kContains = "' contains ";
  if (line.substr(0, kTitle.size()) != kTitle) return std::nullopt;
  // The table's name comes from the file and may hold anything; the count
  // is what follows its last closing quote.
  std::size_t contains = line.rfind(kContains);
  if (contains == std::string_view::npos || contains < kTitle.size()) return std::nullopt;
  std::string_view rest = line.substr(contains + kContains.size());
  std::size_t entries = 0;
  auto [after, error] = std::from_chars(rest.data(), rest.data() + rest.size(), entries);
  std::string_view word(after, rest.data() + rest.size() - after);
  if (error != std::errc() || after == rest.data() || (word != " entries:" && word != " entry:"))
    return std::nullopt;
  return entries;
}

std::optional<std::size_t> lastEntryNumber(std::string_view bytes) {
  std::size_t end = bytes.rfind('\n');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  std::size_t start = bytes.rfind('\n', end - 1);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view line = bytes.substr(start + 1, end - start - 1);
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  std::size_t number = 0;
  auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), number);
  if (error != std::errc() || after == line.data() || after == line.data() + line.size() ||
      *after != ':')
    return std::nullopt;
  return number;
}

std::vector<std::string> functionNames(std::string_view listing) {
  std::vector<std::string> names;
  Parser parser([&names](std::string_view name) { names.emplace_back(name); });
  parser.feed(listing);
  parser.finish();
  return names;
}

}  // namespace SymbolListing
