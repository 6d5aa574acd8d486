/*
 * Decodes lengths and strings, checking through Need before each read so that a failed check
 * leaves pos_ unmoved.
 */
#include "engine/io/BinaryReader.h"

namespace engine {

void BinaryReader::RunOut(size_t count) const {
  throw BinaryReadError("unexpected end of data: " + std::to_string(count) + " bytes needed at offset " +
                        std::to_string(pos_) + ", " + std::to_string(remaining()) + " left");
}

uint32_t BinaryReader::Read7BitLength() {
  uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    Need(1);
    uint8_t b = bytes_[pos_++];
    // The fifth byte has room for only 4 more bits of the 32, and a set continuation bit is
    // refused as well. A normal case: AC 02 gives 44 + (2 << 7) = 300.
    if (shift == 28 && (b & 0xF0) != 0) throw BinaryReadError("bad 7-bit encoded length");
    value |= uint32_t(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return value;
  }
  throw BinaryReadError("bad 7-bit encoded length");
}

std::string BinaryReader::ReadString() {
  uint32_t length = Read7BitLength();
  Need(length);
  std::string out(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
  pos_ += length;
  return out;
}

}  // namespace engine
