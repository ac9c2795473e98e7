// The shared text helpers: UTF-8 read and written one character at a time,
// including every way a sequence can be ill-formed, and trimming and
// splitting.
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each ill-formed row breaks one rule of the decoder. E0 9F BF would come to U+07FF, which fits in
// two bytes, ED A0 80 to U+D800 and F4 90 80 80 to U+110000; all three are turned down by the
// range of the second byte alone.
TEST(Text, DecodeReadsOneWellFormedCharacterOrReportsNone) {
  struct Case {
    const char* what;
    std::string text;
    // Rows with a non-zero offset check that the bytes left are counted from here: in the
    // four-byte text "a\xF0\x9F\x98" only three follow offset 1, too few for the lead F0.
    std::size_t pos;
    char32_t character;
    std::size_t length;  // 0: not well-formed
  } const cases[] = {
      {"ASCII", "a", 0, U'a', 1},
      {"NUL", std::string(1, '\0'), 0, 0, 1},
      {"two bytes", "\xC3\xA9", 0, U'\u00E9', 2},
      {"lowest two-byte form", "\xC2\x80", 0, 0x80, 2},
      {"three bytes", "\xE2\x82\xAC", 0, U'\u20AC', 3},
      {"last before the surrogates", "\xED\x9F\xBF", 0, 0xD7FF, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0, 0x1F600, 4},
      {"the last character", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"inside a text", "ab\xC3\xA9", 2, U'\u00E9', 2},
      {"stray continuation byte", "\x80", 0, 0, 0},
      {"overlong two-byte lead", "\xC1\xBF", 0, 0, 0},
      {"overlong three bytes", "\xE0\x9F\xBF", 0, 0, 0},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
      {"lead beyond F4", "\xF5\x80\x80\x80", 0, 0, 0},
      {"cut short", "\xE2\x82", 0, 0, 0},
      {"cut short at the end of a text", "a\xF0\x9F\x98", 1, 0, 0},
      {"continuation byte missing", "\xC3" "a", 0, 0, 0},
      {"continuation byte missing later", "\xE2\x82" "a", 0, 0, 0},
  };
  for (const auto& c : cases) {
    Text::Decoded decoded = Text::decodeAt(c.text, c.pos);
    EXPECT_EQ(decoded.length, c.length) << c.what;
    // The character of an ill-formed row is not compared. NUL is told from a failure by its length
    // of 1.
    if (c.length) {
      EXPECT_EQ(decoded.character, c.character) << c.what;
    }
  }
}

// The rows sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10000. EF BF BD is U+FFFD, the replacement.
TEST(Text, EncodeWritesScalarValuesAndReplacesTheRest) {
  struct Case {
    char32_t character;
    std::string bytes;
  } const cases[] = {
      {U'a', "a"},
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate is no character
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},  // beyond the last one
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    char out[4];
    std::size_t length = Text::encode(c.character, out);
    // encode() adds no terminator, so the string is built from the returned length.
    EXPECT_EQ(std::string(out, length), c.bytes) << std::hex << "U+" << std::uint32_t(c.character);
    // Whatever was written reads back as one character.
    Text::Decoded back = Text::decodeAt(std::string(out, length), 0);
    // Only the length is compared, because a replaced value such as 0xD800 reads back as U+FFFD
    // and not as itself.
    EXPECT_EQ(back.length, length);
  }
}

TEST(Text, TrimRemovesOnlyOuterSpaces) {
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"Long", "Long"},
      {"  Quad  ", "Quad"},
      {" Long Float ", "Long Float"},  // inner spaces stay
      {"\tWord\n", "\tWord\n"},        // only U+0020 counts
      {"   ", ""},
      {"", ""},
      {" \xc2\xa0" "Byte", "\xc2\xa0" "Byte"},  // a no-break space is not a space here
  };
  // The brackets make outer spaces visible in a failure message.
  for (const auto& c : cases)
    EXPECT_EQ(Text::trimSpaces(c.text), c.expected) << "[" << c.text << "]";
}

// A text with n separators gives n + 1 parts, so "|a|" gives three, the outer two empty.
TEST(Text, SplitKeepsEveryPartEmptyOnesIncluded) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  } const cases[] = {
      {"a|b|c", {"a", "b", "c"}},
      {"alone", {"alone"}},
      {"", {""}},
      {"|", {"", ""}},
      {"a||b", {"a", "", "b"}},
      {"|a|", {"", "a", ""}},
      {"*.so;*.so.*", {"*.so;*.so.*"}},  // another separator is text
  };
  for (const auto& c : cases) EXPECT_EQ(Text::split(c.text, '|'), c.parts) << c.text;
}

}  // namespace
