#pragma once
// Writes little-endian values and length-prefixed UTF-8 strings, the counterpart of BinaryReader.
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class BinaryWriter {
 public:
  void WriteByte(uint8_t value) { bytes_.push_back(value); }
  void WriteInt32(int32_t value);
  void Write7BitLength(uint32_t value);
  void WriteString(std::string_view text);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace engine
