// Decoding of UTF-8 text one character at a time, shared by the header's
// encoding and the file-name rule. Ill-formed input is reported, never
// guessed at: the caller decides what an odd byte stands for.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The character that starts at `text[pos]` and the number of bytes it takes.
// `length` is 0 when the bytes there are not a well-formed UTF-8 sequence
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut
// short); `pos` must lie inside `text`.
struct Decoded {
  char32_t character = 0;
  std::size_t length = 0;
};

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

}  // namespace utf8
