#pragma once
// Reads little-endian values and length-prefixed UTF-8 strings (7-bit groups, lowest first) from a
// byte span. Every read checks what remains before it touches or allocates anything, and throws
// BinaryReadError when the bytes run out or a length is bad.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace engine {

class BinaryReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BinaryReader {
 public:
  explicit BinaryReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t ReadByte();
  int32_t ReadInt32();
  uint32_t Read7BitLength();
  std::string ReadString();
  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }

 private:
  void Need(size_t count) const;
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace engine
