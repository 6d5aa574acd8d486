#pragma once
// The layout of a bundle file, shared by the reader and the writer. All numbers little-endian:
//   header, 32 bytes: magic "VBNDL\r\n\x1a", u32 format version, u32 asset count,
//                     u64 index size, u64 data size
//   index, index size bytes: per asset u8 kind, u8 flags (0), u16 name length, u64 offset,
//                     u64 size, then the name's bytes
//   data, data size bytes: the assets' bytes; an asset lies at its offset from the data's start
// Bytes after the data (the rest of a larger file) are not part of the bundle.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::bundleformat {

inline constexpr std::array<uint8_t, 8> kMagic{'V', 'B', 'N', 'D', 'L', '\r', '\n', 0x1a};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kEntryFixedSize = 20;
inline constexpr size_t kMaxNameLength = 1024;
inline constexpr uint64_t kMaxIndexSize = uint64_t{64} << 20;

// Asset names: 1 to kMaxNameLength bytes, no control characters (UTF-8 beyond ASCII is fine).
inline bool IsValidAssetName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char c : name) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

inline uint64_t GetLittleEndian(const uint8_t* bytes, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

inline void PutLittleEndian(std::vector<uint8_t>& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace engine::bundleformat
