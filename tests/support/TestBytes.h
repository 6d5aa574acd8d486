#pragma once
// Test payloads: bytes that differ from file to file and from offset to offset, so a misplaced or
// truncated span shows (xorshift from a seed).
#include <cstdint>
#include <string>

namespace testing_support {

inline std::string Pattern(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x & 0xff);
  }
  return bytes;
}

}  // namespace testing_support
