#include "app/list/name_search.hpp"

#include "util/text.hpp"

#include <algorithm>
#include <bit>
#include <cwctype>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A byte that does not decode: above every character, so that it equals
// only the same byte.
constexpr char32_t kRawByte = 0x110000;

struct Folded {
  char32_t character;
  std::size_t length;
};

// The lower-cased character at `name[pos]`; ASCII through `ascii`, the rest
// decoded.
inline Folded foldAt(std::string_view name, std::size_t pos, const char32_t* ascii) {
  unsigned char byte = static_cast<unsigned char>(name[pos]);
  if (byte < 0x80) return {ascii[byte], 1};
  Text::Decoded decoded = Text::decodeAt(name, pos);
  if (decoded.length == 0) return {kRawByte + byte, 1};
  return {static_cast<char32_t>(std::towlower(static_cast<wint_t>(decoded.character))),
          decoded.length};
}

}  // namespace

NameSearch::NameSearch(std::string_view typed) : typed_(typed) {
  for (int c = 0; c < 128; ++c)
    ascii_[c] = static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
  for (std::size_t pos = 0; pos < typed.size();) {
    Text::Decoded decoded = Text::decodeAt(typed, pos);
    if (decoded.length == 0) {
      folded_ += kRawByte + static_cast<unsigned char>(typed[pos]);
      ++pos;
    } else {
      folded_ += static_cast<char32_t>(std::towlower(static_cast<wint_t>(decoded.character)));
      pos += decoded.length;
    }
  }
  // The ASCII bytes that lower-case to each of the first two characters: a
  // letter and its capital, usually. Should a locale fold more than two onto
  // one, every start is tried.
  skipBytes_ = !folded_.empty();
  for (std::size_t i = 0; i < 2 && i < folded_.size(); ++i) {
    int found = 0;
    for (int c = 0; c < 128; ++c) {
      if (ascii_[c] != folded_[i]) continue;
      if (found < 2) startBytes_[i][found] = static_cast<unsigned char>(c);
      ++found;
    }
    if (found == 1) startBytes_[i][1] = startBytes_[i][0];
    if (found > 2) skipBytes_ = false;
  }
}

// The first position from `start` on where a match may begin: every byte
// passed over is an ASCII byte that cannot begin one (it does not fold to
// the first character, or the byte after it cannot fold to the second). A
// byte from 0x80 up is never passed over, so that the position returned lies
// on a character's first byte. `name.size()` when no position is left.
std::size_t NameSearch::nextStart(std::string_view name, std::size_t start) const {
#ifdef __SSE2__
  const std::size_t size = name.size();
  const bool second = folded_.size() > 1;
  // Sixteen starts at a time, each tested with the byte after it; the last
  // block ends at the name's end and leaves out the starts already passed.
  const std::size_t block = second ? 17 : 16;
  if (size < block) return start;
  const __m128i first0 = _mm_set1_epi8(static_cast<char>(startBytes_[0][0]));
  const __m128i first1 = _mm_set1_epi8(static_cast<char>(startBytes_[0][1]));
  const __m128i next0 = _mm_set1_epi8(static_cast<char>(startBytes_[1][0]));
  const __m128i next1 = _mm_set1_epi8(static_cast<char>(startBytes_[1][1]));
  while (start < size) {
    std::size_t base = size - start >= block ? start : size - block;
    const char* at = name.data() + base;
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i begins = _mm_or_si128(_mm_cmpeq_epi8(here, first0), _mm_cmpeq_epi8(here, first1));
    if (second) {
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
      // A byte from 0x80 up after a start may begin the second character.
      __m128i follows = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(next, next0), _mm_cmpeq_epi8(next, next1)),
          _mm_cmplt_epi8(next, _mm_setzero_si128()));
      begins = _mm_and_si128(begins, follows);
    }
    // movemask takes each byte's high bit: the bytes from 0x80 up stop too.
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(begins, here)));
    stops >>= start - base;
    if (stops) return start + static_cast<std::size_t>(std::countr_zero(stops));
    if (base != start) return size;
    start += 16;
  }
  return size;
#else
  // Without SSE2 no byte is passed over: every start is tried.
  (void)name;
  return start;
#endif
}

bool NameSearch::narrows(const NameSearch& earlier) const {
  return folded_.starts_with(earlier.folded_);
}

NameMatch NameSearch::matchIn(std::string_view name) const {
  const std::size_t size = name.size();
  if (folded_.empty()) return size == 0 ? NameMatch::Equal : NameMatch::Prefix;
  if (size < folded_.size()) return NameMatch::None;  // every character takes a byte at least
  const std::size_t lastStart = size - folded_.size();
  // Names are short (tens of characters) and the typed text shorter still:
  // each start is tried in turn, once the bytes that cannot begin a match
  // are passed over.
  for (std::size_t start = 0;;) {
    if (skipBytes_) start = nextStart(name, start);
    if (start > lastStart) return NameMatch::None;
    Folded first = foldAt(name, start, ascii_);
    if (first.character == folded_[0]) {
      std::size_t pos = start + first.length;
      std::size_t matched = 1;
      while (matched < folded_.size() && pos < size) {
        Folded next = foldAt(name, pos, ascii_);
        if (next.character != folded_[matched]) break;
        pos += next.length;
        ++matched;
      }
      // The first match found is the leftmost: one at the start is found
      // first.
      if (matched == folded_.size())
        return start > 0 ? NameMatch::Inside : pos == size ? NameMatch::Equal : NameMatch::Prefix;
    }
    start += first.length;
  }
}

// --- The search over the rows ------------------------------------------------

void RowSearch::search(std::string_view typed, const std::vector<FunctionRow>& rows) {
  NameSearch now(typed);
  const bool narrowing = search_ && now.narrows(*search_);
  std::vector<int> candidates;
  if (narrowing) candidates.swap(found_);
  found_.clear();
  int firstPrefix = -1, firstEqual = -1;
  auto tryRow = [&](int row) {
    NameMatch match = now.matchIn(rows[static_cast<std::size_t>(row)].name);
    if (match == NameMatch::None) return;
    found_.push_back(row);
    if (match == NameMatch::Equal && firstEqual < 0) firstEqual = row;
    if (match != NameMatch::Inside && firstPrefix < 0) firstPrefix = row;
  };
  if (narrowing) {
    for (int row : candidates) tryRow(row);
  } else {
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) tryRow(row);
  }
  best_ = firstEqual >= 0 ? firstEqual : firstPrefix >= 0 ? firstPrefix
                                       : found_.empty()   ? -1
                                                          : found_.front();
  search_.emplace(std::move(now));
}

int RowSearch::next(int row) const {
  auto after = std::upper_bound(found_.begin(), found_.end(), row);
  return after == found_.end() ? -1 : *after;
}

int RowSearch::previous(int row) const {
  auto at = std::lower_bound(found_.begin(), found_.end(), row);
  return at == found_.begin() ? -1 : *(at - 1);
}
