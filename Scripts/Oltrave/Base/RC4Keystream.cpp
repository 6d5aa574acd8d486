#include "Scripts/Oltrave/Base/RC4Keystream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Vantor {
namespace {

// One code point at s[i] and the bytes it takes; a malformed sequence gives U+FFFD over its maximal
// valid prefix.
std::pair<char32_t, size_t> DecodeOne(const uint8_t* s, size_t n, size_t i) {
  uint8_t b0 = s[i];
  if (b0 < 0x80) return {b0, 1};
  size_t need = 0;
  char32_t cp = 0;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F;
    lo = b0 == 0xE0 ? 0xA0 : 0x80;
    hi = b0 == 0xED ? 0x9F : 0xBF;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07;
    lo = b0 == 0xF0 ? 0x90 : 0x80;
    hi = b0 == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {0xFFFD, 1};
  }
  size_t length = 1;
  for (size_t k = 0; k < need; ++k, ++length) {
    if (i + length >= n || s[i + length] < lo || s[i + length] > hi) return {0xFFFD, length};
    lo = 0x80, hi = 0xBF;
    cp = (cp << 6) | (s[i + length] & 0x3F);
  }
  return {cp, length};
}

// The key's UTF-16 code units, as the cipher's key schedule reads them.
std::vector<uint16_t> CodeUnits(std::string_view key) {
  std::vector<uint16_t> units;
  auto* s = reinterpret_cast<const uint8_t*>(key.data());
  for (size_t i = 0; i < key.size();) {
    auto [cp, length] = DecodeOne(s, key.size(), i);
    i += length;
    if (cp < 0x10000) {
      units.push_back(uint16_t(cp));
      continue;
    }
    units.push_back(uint16_t(0xD800 + ((cp - 0x10000) >> 10)));
    units.push_back(uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
  return units;
}

}  // namespace

// Differs from textbook RC4 in two points the enciphered catalogs depend on: the generator's index
// starts at 0, and j carries over from the key schedule.
RC4Keystream::RC4Keystream(std::string_view key) {
  if (key.empty()) throw std::invalid_argument("RC4Keystream: the key must not be empty");
  const std::vector<uint16_t> k = CodeUnits(key);
  for (size_t i = 0; i < 256; ++i) mState[i] = uint8_t(i);
  uint32_t j = 0;
  for (size_t i = 0; i < 256; ++i) {
    j = (j + k[i % k.size()] + mState[i]) & 0xFF;
    std::swap(mState[i], mState[j]);
  }
  mY = uint8_t(j);
}

// The state works in a local table of machine words: indexing it needs no widening of bytes, and
// the compiler keeps both indexes in registers (it cannot tell data from a member table apart).
// Eight keystream bytes go into one word so the data is read and written a word at a time.
void RC4Keystream::Apply(std::span<uint8_t> data) {
  size_t state[256];
  std::copy(mState.begin(), mState.end(), state);
  size_t x = mX, y = mY;
  auto next = [&]() -> uint64_t {
    const size_t sx = state[x];
    y = (y + sx) & 0xFF;
    const size_t sy = state[y];
    state[x] = sy;
    state[y] = sx;
    x = (x + 1) & 0xFF;
    return state[(sx + sy) & 0xFF];
  };
  uint8_t* out = data.data();
  size_t left = data.size();
  if constexpr (std::endian::native == std::endian::little) {
    for (; left >= 8; left -= 8, out += 8) {
      uint64_t key = next();
      for (int shift = 8; shift < 64; shift += 8) key |= next() << shift;
      uint64_t word;
      std::memcpy(&word, out, 8);
      word ^= key;
      std::memcpy(out, &word, 8);
    }
  }
  for (; left > 0; --left, ++out) *out ^= uint8_t(next());
  std::transform(state, state + 256, mState.begin(), [](size_t v) { return uint8_t(v); });
  mX = uint8_t(x);
  mY = uint8_t(y);
}

}  // namespace Vantor
