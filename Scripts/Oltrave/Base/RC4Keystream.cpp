#include "Scripts/Oltrave/Base/RC4Keystream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Scripts/Oltrave/Base/Utf8CodePoint.h"

namespace Vantor {
namespace {

// The key's UTF-16 code units, as the cipher's key schedule reads them.
std::vector<uint16_t> CodeUnits(std::string_view key) {
  std::vector<uint16_t> units;
  auto* s = reinterpret_cast<const uint8_t*>(key.data());
  for (size_t i = 0; i < key.size();) {
    const Utf8CodePoint point = Utf8CodePoint::At(s, key.size(), i);
    const char32_t cp = point.value;
    i += point.length;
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
