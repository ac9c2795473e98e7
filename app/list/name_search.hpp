// Whether a function name holds a typed text, for the list's type-ahead
// search. Toolkit-free, so that the rule is tested without a display.
#pragma once

#include "app/list/function_row.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

// How a name holds a typed text, from the weakest to the strongest match.
enum class NameMatch { None, Inside, Prefix, Equal };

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
  bool foundIn(std::string_view name) const { return matchIn(name) != NameMatch::None; }
  // As foundIn, and how: Equal when the whole name is the typed text,
  // Prefix when the name begins with it, Inside when it holds it elsewhere
  // only. The empty text is a prefix of every name and equals the empty one.
  NameMatch matchIn(std::string_view name) const;

  // Whether every name that holds this text holds `earlier` too: `earlier`
  // is this text's beginning, character by character.
  bool narrows(const NameSearch& earlier) const;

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

// The list's search over its rows' names, as shown (a default-versioned
// symbol is listed under its base name, and found by it). For each typed
// text: the rows whose names hold it, in list order, and the best of them,
// which is the first whose name equals the text (ignoring case), else the
// first that begins with it, else the first that holds it. A text that
// extends the one searched before tries only the rows found for that one,
// so that typing on costs less with every key.
class RowSearch {
 public:
  // Searches `rows` for `typed`. The rows are those searched before unless
  // forget() was called since.
  void search(std::string_view typed, const std::vector<FunctionRow>& rows);
  // The rows changed: the next search tries every row.
  void forget() { search_.reset(); }

  // The best row for the text searched last, -1 when no name holds it.
  int best() const { return best_; }
  // The first row after `row` (before it) that holds the text, -1 when none.
  int next(int row) const;
  int previous(int row) const;
  // The rows that hold the text, in list order.
  const std::vector<int>& found() const { return found_; }

 private:
  std::optional<NameSearch> search_;
  std::vector<int> found_;
  int best_ = -1;
};
