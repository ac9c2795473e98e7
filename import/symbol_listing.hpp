// Reading readelf's symbol listing: the bytes of its standard output in, the
// names of the functions the file defines out, in output order. No toolkit
// here; the locale in force when a parser is made decides the decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <cwctype>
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
  // towlower of `c`. Every record asks for a dozen lower-cased characters,
  // nearly all of them ASCII: those come from the table of its answers.
  wint_t lowerCase(wint_t c) const { return c < 128 ? lowerAscii_[c] : towlower(c); }
  // Whole records from `p` on, one line each, while the lines hold nothing
  // but ordinary plain bytes and blanks (no tab, no carriage return, no
  // group after Vis, no possible title): their fields are found in the bytes as they
  // lie, in one pass, and decided on without being copied. Returns where
  // the bytes stop being such lines; `slowTo` then marks the end of the
  // line found there (or of the bytes), to be read byte by byte. Called at
  // a line's start, after the two dropped lines, with no character pending.
  const char* wholeLines(const char* p, const char* end, const char*& slowTo);
  // Which of 64 bytes are blanks, line feeds, and of another ByteKind than
  // those and ordinary ones: one bit a byte, the first byte the lowest.
  struct ByteMasks {
    std::uint64_t blank = 0, lineFeed = 0, other = 0;
  };
  // The masks of any 64 bytes of one piece of bytes, each block of 64 from
  // its start made once: a line's bytes are looked at once, however the
  // lines fall on the blocks.
  class KindMasks {
   public:
    KindMasks(const char* start, const char* end, const Parser& parser);
    // The masks from `p`, at or after the start and before the end, on.
    ByteMasks at(const char* p);

   private:
    struct Slot {
      std::size_t block = SIZE_MAX;
      ByteMasks masks;
    };
    const ByteMasks& cached(std::size_t block);
    const char* start_;
    const char* end_;
    const Parser& parser_;
    Slot slots_[2];
  };
  // Fields 0 to 7 of the record that begins at `q` (a byte that is no
  // blank), each as it lies in the bytes, into `fields`. Returns the line
  // feed that ends the record, or nullptr when its line is not one that
  // wholeLines takes or does not end before `end`.
  static constexpr std::size_t kRecordFields = 8;
  const char* recordFields(KindMasks& kinds, const char* q, const char* end,
                           std::string_view* fields) const;
  // The masks of the 64 bytes from `p`; bytes from `end` on count as
  // ordinary ones.
  ByteMasks masksAt(const char* p, const char* end) const;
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
  // What each byte is to the reading (a ByteKind in symbol_listing.cpp):
  // among them the plain bytes that are neither blanks nor line or record
  // ends, the runs of a field; none from 128 up.
  unsigned char kind_[256] = {};
  // Every byte 0..127 is plain: the kinds follow from the bytes alone.
  bool asciiPlain_ = true;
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

// The whole listing at once: the accepted names in output order.
std::vector<std::string> functionNames(std::string_view listing);

}  // namespace SymbolListing
