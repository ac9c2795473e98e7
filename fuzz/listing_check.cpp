#include "fuzz/listing_check.hpp"

#include "import/symbol_listing.hpp"

#include <glib.h>

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <random>
#include <sstream>
#include <vector>

namespace FuzzCheck {

namespace {

using Names = std::vector<std::string>;

// --- The plain reading: every rule applied on its own, one pass each --------

// The bytes as characters of the current locale; each byte sequence that
// does not decode (the longest start of a character that is there, or else
// one byte) is one U+FFFD.
std::wstring decode(std::string_view bytes) {
  std::wstring text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    std::size_t got = std::mbrtowc(&wide, bytes.data() + i, bytes.size() - i, &state);
    if (got == static_cast<std::size_t>(-2)) {
      text += L'\uFFFD';
      break;
    }
    if (got == static_cast<std::size_t>(-1)) {
      std::size_t start = 1;
      for (;; ++start) {
        std::mbstate_t probe{};
        if (std::mbrtowc(&wide, bytes.data() + i, start, &probe) != static_cast<std::size_t>(-2))
          break;
      }
      text += L'\uFFFD';
      i += start == 1 ? 1 : start - 1;
      continue;
    }
    text += wide;
    i += got == 0 ? 1 : got;
  }
  return text;
}

std::wstring lowered(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

std::string utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    // The decoder may give values that are no Unicode character (glibc's
    // takes four-byte forms up to U+1FFFFF): they did not decode either.
    if (!g_unichar_validate(static_cast<gunichar>(c))) c = L'\uFFFD';
    char buffer[8];
    out.append(buffer, g_unichar_to_utf8(static_cast<gunichar>(c), buffer));
  }
  return out;
}

// The record decision, its eleven tests in order, with BASE@@VERSION
// listed as BASE.
bool decide(const std::wstring& type, const std::wstring& ndx, std::wstring name,
            Names* names) {
  if (name.empty()) return false;
  auto at = name.find(L'@');
  if (at != std::wstring::npos) {
    bool defaultVersion = at > 0 && name.size() > at + 2 && name[at + 1] == L'@' &&
                          name.find(L'@', at + 2) == std::wstring::npos;
    if (!defaultVersion) return false;
    name.resize(at);
  }
  if (lowered(ndx) == L"und") return false;
  if (lowered(type) != L"func") return false;
  std::wstring low = lowered(name);
  for (std::wstring prefix : {L"sys_", L"_sys_", L"pb_"})
    if (low.compare(0, prefix.size(), prefix) == 0) return false;
  for (std::wstring exact : {L"_init", L"main", L"itoa", L"_fini"})
    if (low == exact) return false;
  names->push_back(utf8(name));
  return true;
}

Names plainReading(std::string_view bytes) {
  std::wstring text = decode(bytes);

  // Collecting: lines trimmed of blanks, blank lines skipped, the first two
  // non-empty ones dropped, the rest each ended by CR LF.
  std::wstring records;
  int nonEmpty = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    auto first = line.find_first_not_of(L' ');
    if (first == std::wstring::npos) continue;
    line = line.substr(first, line.find_last_not_of(L' ') - first + 1);
    if (++nonEmpty <= 2) continue;
    records += line + L"\r\n";
  }

  // Scanning: fields numbered by separator runs; a "[...]" right after the
  // Vis field belongs to it.
  Names names;
  std::size_t field = 0;
  bool separator = false, visGroup = false;
  std::wstring type, ndx, name;
  for (wchar_t c : records) {
    if (c == L' ' || c == L'\t') {
      if (!visGroup && !separator) {
        separator = true;
        ++field;
      }
    } else if (c == L'\r') {
      decide(type, ndx, name, &names);
      field = 0;
      separator = visGroup = false;
      type.clear();
      ndx.clear();
      name.clear();
    } else if (c == L'\n') {
    } else if (visGroup) {
      if (c == L']') visGroup = false;
    } else if (c == L'[' && separator && field == 6) {
      visGroup = true;
      separator = false;
      field = 5;
    } else {
      separator = false;
      if (field == 3) type += c;
      if (field == 6) ndx += c;
      if (field == 7) name += c;
    }
  }
  return names;
}

// --- The parser, fed whole and in pieces ---------------------------------------

Names inPieces(std::string_view bytes, std::mt19937& random, std::size_t maxPiece) {
  Names names;
  SymbolListing::Parser parser([&](std::string_view name) { names.emplace_back(name); });
  std::uniform_int_distribution<std::size_t> size(0, maxPiece);
  while (!bytes.empty()) {
    std::size_t piece = std::min(size(random), bytes.size());  // empty pieces too
    parser.feed(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
  }
  parser.finish();
  return names;
}

std::string show(const Names& names) {
  std::ostringstream out;
  out << names.size() << " names:";
  for (const auto& name : names) {
    out << " \"";
    for (unsigned char c : name) {
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
        out << c;
      else
        out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    }
    out << '"';
  }
  return out.str();
}

std::string checkInLocale(std::string_view bytes) {
  Names whole = SymbolListing::functionNames(bytes);
  Names plain = plainReading(bytes);
  if (whole != plain) return "whole listing " + show(whole) + "; plain reading " + show(plain);

  for (const std::string& name : whole) {
    if (name.empty()) return "an empty name was listed";
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) &&
        name.find('\0') == std::string::npos)
      return "a listed name is not UTF-8";
    if (name.find_first_of(" \t\r\n@", 0) != std::string::npos)
      return "a listed name holds a separator, a line end or an @";
  }

  // The splits come from the bytes, so that a finding replays exactly.
  std::seed_seq seed(bytes.begin(), bytes.end());
  std::mt19937 random(seed);
  for (std::size_t maxPiece : {2, 17, 4096}) {
    Names pieces = inPieces(bytes, random, maxPiece);
    if (pieces != whole)
      return "pieces of at most " + std::to_string(maxPiece) + " bytes gave " + show(pieces) +
             "; whole listing " + show(whole);
  }
  return {};
}

// Runs `body` with this thread in `locale` (made once, kept for the
// process), named `name` in what it reports.
template <class Body>
std::string inLocale(locale_t locale, const char* name, Body body) {
  if (!locale) return std::string("locale ") + name + " is not available";
  locale_t previous = uselocale(locale);
  std::string result = body();
  uselocale(previous);
  return result.empty() ? result : std::string(name) + ": " + result;
}

locale_t utf8Locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);

}  // namespace

std::string checkListing(std::string_view bytes) {
  std::string result = inLocale(utf8Locale, "C.UTF-8", [&] { return checkInLocale(bytes); });
  if (result.empty()) result = inLocale(cLocale, "C", [&] { return checkInLocale(bytes); });
  return result;
}

}  // namespace FuzzCheck
