#pragma once
// Reads little-endian values and length-prefixed UTF-8 strings (7-bit groups, lowest first) from a
// byte span. Every read checks what remains before it touches or allocates anything, and throws
// BinaryReadError when the bytes run out or a length is bad.
#include <algorithm>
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
  // Starts at position (the end when position lies past it); offsets stay those of the whole span.
  BinaryReader(std::span<const uint8_t> bytes, size_t position) : bytes_(bytes), pos_(std::min(position, bytes.size())) {}

  uint8_t ReadByte() {
    Need(1);
    return bytes_[pos_++];
  }
  int32_t ReadInt32() {
    Need(4);
    const uint32_t v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 | uint32_t(bytes_[pos_ + 2]) << 16 |
                       uint32_t(bytes_[pos_ + 3]) << 24;
    pos_ += 4;
    return static_cast<int32_t>(v);
  }
  uint32_t Read7BitLength();
  std::string ReadString();
  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }

 private:
  void Need(size_t count) const {
    if (count > remaining()) RunOut(count);
  }
  [[noreturn]] void RunOut(size_t count) const;
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace engine
