// Whether a function name holds a typed text, for the list's type-ahead
// search. Toolkit-free, so that the rule is tested without a display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A typed text made ready once for testing many names against it: the list
// runs every row through foundIn on each key, so foundIn allocates nothing
// and passes over most of a name many bytes at a time.
class NameSearch {
 public:
  // `typed` in UTF-8. Characters are lower-cased here, with the locale's
  // towlower as it is now; a later change of locale is not seen.
  explicit NameSearch(std::string_view typed);

  // Whether `name` holds the typed text anywhere, each character compared
  // lower-cased (towlower, one character for one). Every name holds the
  // empty text. A byte of either text outside well-formed UTF-8 stands for
  // itself: it matches the same byte and no character.
  bool foundIn(std::string_view name) const;

  // The text as given.
  const std::string& typed() const { return typed_; }

 private:
  std::size_t nextStart(std::string_view name, std::size_t start) const;

  std::string typed_;
  std::u32string folded_;  // typed_ lower-cased, character by character
  char32_t ascii_[128];    // towlower of each ASCII character, in this locale
  // For the first and the second character, the ASCII bytes that lower-case
  // to it (0x80 for none); whether bytes that cannot begin a match may be
  // passed over many at a time.
  unsigned char startBytes_[2][2] = {{0x80, 0x80}, {0x80, 0x80}};
  bool skipBytes_ = false;
};
