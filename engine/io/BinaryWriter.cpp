/*
 * Appends values to one growing buffer in the byte order BinaryReader expects.
 */
#include "engine/io/BinaryWriter.h"

namespace engine {

void BinaryWriter::WriteInt32(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}

void BinaryWriter::Write7BitLength(uint32_t value) {
  // Each byte carries 7 bits, with the high bit set while more follow: 300 becomes AC 02.
  while (value >= 0x80) {
    bytes_.push_back(uint8_t(value | 0x80));
    value >>= 7;
  }
  bytes_.push_back(uint8_t(value));
}

void BinaryWriter::WriteString(std::string_view text) {
  Write7BitLength(static_cast<uint32_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

}  // namespace engine
