#pragma once
// Reads one code point of UTF-8 text; the message codec and the cipher's key schedule decode
// through it, so both treat malformed bytes alike.
#include <cstddef>
#include <cstdint>

namespace Vantor {

struct Utf8CodePoint {
  static constexpr char32_t kReplacement = 0xFFFD;

  char32_t value;
  size_t length;  // bytes taken from the input, at least 1
  bool valid;

  // The code point at s[i] (i < size). A malformed sequence gives U+FFFD over its maximal valid
  // prefix, as the standard decoders do, so every input byte is consumed exactly once.
  static Utf8CodePoint At(const uint8_t* s, size_t size, size_t i) {
    const uint8_t b0 = s[i];
    if (b0 < 0x80) return {b0, 1, true};
    size_t need = 0;
    char32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2, cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3, cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return {kReplacement, 1, false};
    }
    size_t length = 1;
    for (size_t k = 0; k < need; ++k, ++length) {
      if (i + length >= size) return {kReplacement, length, false};
      const uint8_t b = s[i + length];
      if (b < lo || b > hi) return {kReplacement, length, false};
      lo = 0x80, hi = 0xBF;
      cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, length, true};
  }
};

}  // namespace Vantor
