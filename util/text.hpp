// Text helpers shared by the pieces: UTF-8 one character at a time, both
// ways, and the trimming and splitting of plain strings. No toolkit here.
// Ill-formed UTF-8 is reported, never guessed at: the caller decides what
// an odd byte stands for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

// Whether every byte of `text` lies below 0x80. Without a branch per
// byte: it is asked of long names, tens of thousands at a time.
inline bool isAscii(std::string_view text) {
  unsigned char any = 0;
  for (unsigned char c : text) any |= c;
  return any < 0x80;
}

// The character that starts at `text[pos]` and the number of bytes it takes.
// `length` is 0 when the bytes there are not a well-formed UTF-8 sequence
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut
// short); `pos` must lie inside `text`.
struct Decoded {
  char32_t character = 0;
  std::size_t length = 0;
};

// Inline: the header's encoding and the listing's reading call it once a
// character.
inline Decoded decodeAt(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};

  std::size_t length;
  char32_t character;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {};
  }
  if (text.size() - pos < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return {};
    character = (character << 6) | (next & 0x3F);
  }
  return {character, length};
}

inline constexpr char32_t kReplacement = 0xFFFD;

// Writes `character` as UTF-8 to `out` and returns the number of bytes (1 to
// 4); a value that is no Unicode scalar value (a surrogate, beyond
// U+10FFFF) is written as U+FFFD.
inline std::size_t encode(char32_t character, char (&out)[4]) {
  char32_t c = character;
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// `text` without its leading and trailing U+0020 spaces; other white space
// is kept.
std::string trimSpaces(std::string_view text);

// The parts of `text` between the separators, empty ones included: one part
// for a text without a separator, two empty parts for the separator alone.
std::vector<std::string> split(std::string_view text, char separator);

// Appends `text` to `out` with each CR and LF in it written as a blank, so
// that it stays on the line it is put on.
void appendOnOneLine(std::string& out, std::string_view text);

}  // namespace Text
