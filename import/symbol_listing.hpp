// Reading readelf's symbol listing: the bytes of its standard output in, the
// names of the functions the file defines out, in output order. No toolkit
// here; the locale in force when a parser is made decides the decoding.
#pragma once

#include <algorithm>

#include <cstddef>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SymbolListing {

// Receives each accepted name (UTF-8) as soon as its record is decided.
using NameSink = std::function<void(std::string_view name)>;

// Receives the number of entries a symbol table's title line announces, as
// soon as that line has ended.
using TitleSink = std::function<void(std::size_t entries)>;

// The record decision on the three captured fields (UTF-8): the name to list,
// or nullopt when the record is not a function defined in the file or its
// name is one of the filtered ones. A name BASE@@VERSION, readelf's form of a
// default version, is decided on and listed as BASE; every other name with an
// "@" is rejected. Letters are compared lower-cased with towlower.
std::optional<std::string_view> decideRecord(std::string_view type, std::string_view ndx,
                                             std::string_view name);

// Reads a listing piece by piece as it arrives. Decodes the bytes as
// multibyte text in the locale in force at construction; a byte sequence that
// does not decode counts as one U+FFFD and reading goes on. Drops blank lines
// and the first two non-empty lines (title and column header), splits the rest
// into records (a line, or the part of a line up to a carriage return) and
// fields (runs of characters between blanks and tabs; a bracketed group right
// after Vis belongs to Vis), and hands the name of every accepted record to
// the sink, in output order. Each table's title line, dropped or not, is
// also read for the size it announces, which goes to `titles` when given.
class Parser {
 public:
  explicit Parser(NameSink sink, TitleSink titles = {});

  // The next bytes of the output; a character may be split across calls.
  void feed(std::string_view bytes);
  // The output has ended: a last line without a line feed still counts, and
  // an incomplete multibyte sequence at the very end becomes one U+FFFD.
  void finish();

 private:
  // The line being read: nothing but blanks so far, one of the two dropped
  // lines, or a line that goes to the scanner.
  enum class Line { AtStart, Dropped, Passed };

  bool plain(unsigned char byte) const { return byte < 128 && plainAscii_[byte]; }
  // The plain byte at `p`, read without the decoder, together with the run
  // of ordinary plain bytes it may begin. Returns where reading goes on.
  const char* plainBytes(const char* p, const char* end);
  // One byte through the decoder, so that a character split between two
  // reads is completed by the next one. Returns where reading goes on: the
  // same byte again when it broke a sequence and may start one of its own.
  const char* decodeByte(const char* p);
  void character(wchar_t c);
  void undecodable();
  void lineCharacter(wchar_t c, std::string_view utf8);
  void startLine(wchar_t c);
  void blank();
  void blanksBefore();
  void keepForTitle(std::string_view utf8);
  void endLine();
  void scan(wchar_t c, std::string_view utf8);
  void separator();
  void ordinary(std::string_view run);
  void endRecord();

  NameSink sink_;
  TitleSink titles_;
  // Bytes 0..127 that decode to themselves from the initial shift state take
  // a fast path that skips the multibyte decoder.
  bool plainAscii_[128] = {};
  // Plain bytes that are neither blanks nor line or record ends; indexed by
  // any byte, false from 128 up.
  bool runByte_[256] = {};
  // towlower of 0..127 in that locale, for the record decision.
  wint_t lowerAscii_[128] = {};
  std::mbstate_t state_{};
  std::size_t pendingBytes_ = 0;  // bytes of an incomplete character so far

  // Collecting stage.
  Line line_ = Line::AtStart;
  int nonEmptyLines_ = 0;      // counted up to the two that are dropped
  bool pendingBlank_ = false;  // blanks seen that may yet be trailing
  // A line that may be a table's title ("Symbol table '...' contains N
  // entries:") is kept, up to a length no title of readelf's reaches.
  bool titleLine_ = false;
  std::string title_;

  // Scanning stage.
  std::size_t field_ = 0;
  bool separator_ = false;
  bool inVisGroup_ = false;  // inside "[...]" right after the Vis field
  std::string type_, ndx_, name_;
};

// The number of entries a symbol table's title line announces ("Symbol
// table '.dynsym' contains 125 entries:", without its line feed); nullopt
// for any other line. A size to get ready for, not a count of functions.
std::optional<std::size_t> tableTitleEntries(std::string_view line);

// The number that begins the last whole line of `bytes` ("   41: 0000..."
// gives 41): how far readelf has got in the table it lists. nullopt when
// that line, or what precedes it in `bytes`, does not show it whole.
std::optional<std::size_t> lastEntryNumber(std::string_view bytes);

// How many names a listing gives in all, foreseen from what it has shown so
// far: the sizes its tables announce, how far the table being listed has
// got, and how many of that table's entries so far gave a name. A table
// that has shown fewer than kSample entries goes by the share of the last
// table that showed as many, and foresees nothing beyond the names so far
// when there is none: the forecast does not fall back at each new table's
// title only to climb again. Announcements are believed up to `mostEntries`
// in all.
class NameForecast {
 public:
  static constexpr std::size_t kSample = 1024;

  explicit NameForecast(std::size_t mostEntries) : believable_(mostEntries) {}

  // The file's symbol tables hold `entries` entries in all, as its section
  // headers say: told before the listing, so that the tables still to come
  // count as well (they give names as often as the one being listed).
  void fileTables(std::size_t entries) { fileEntries_ = std::min(entries, believable_); }
  // A table's title announced `entries` once `names` names had been given.
  void table(std::size_t entries, std::size_t names);
  // The table being listed has shown `entries` entries so far.
  void listed(std::size_t entries) { listed_ = entries; }
  // The names expected in all, `names` of them given so far: never fewer.
  std::size_t expected(std::size_t names) const;

 private:
  std::size_t believable_;       // announced entries still believed
  std::size_t announced_ = 0;    // the table being listed, as believed
  std::size_t namesBefore_ = 0;  // names given before its title
  std::size_t listed_ = 0;       // its entries shown so far
  std::size_t fileEntries_ = 0;  // all tables' entries, from the section headers
  std::size_t titled_ = 0;       // entries announced by the titles so far, as believed
  // The names and entries of the last whole table that showed kSample
  // entries or more; no entries when none has.
  std::size_t shareNames_ = 0;
  std::size_t shareEntries_ = 0;
};

// The whole listing at once: the accepted names in output order.
std::vector<std::string> functionNames(std::string_view listing);

}  // namespace SymbolListing
