#pragma once
// The keystream of the catalog cipher as a running state: data ciphered in pieces, one after
// another in order, comes out as it would in one go, so a long input can be handed on a piece at a
// time while the rest is still being ciphered.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Vantor {

class RC4Keystream {
 public:
  // The key is read as its UTF-16 code units; an empty key throws std::invalid_argument.
  explicit RC4Keystream(std::string_view key);

  // Ciphers data in place with the next data.size() keystream bytes.
  void Apply(std::span<uint8_t> data);

 private:
  std::array<uint8_t, 256> mState;
  uint8_t mX = 0;
  uint8_t mY = 0;
};

}  // namespace Vantor
