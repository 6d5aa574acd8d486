#pragma once
// The image of an ahead-of-time assembly handed over as supplementary metadata. Layout, all
// integers little-endian:
//   "VMDI" | u16 format version (1) | u16 name length | name ([A-Za-z0-9._-], 1..255 bytes)
//   | u32 payload length | 32-byte SHA-256 of the payload | payload
// and nothing after the payload.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hotupdate/MetadataResult.h"

namespace engine::hotupdate {

class MetadataImage {
 public:
  static constexpr uint16_t kFormatVersion = 1;

  MetadataImage() = default;
  MetadataImage(std::string assemblyName, std::vector<uint8_t> payload);

  // The image bytes of an assembly (for content tools and tests). Throws std::invalid_argument on
  // a name that an image cannot carry.
  static std::vector<uint8_t> Encode(std::string_view assemblyName, std::span<const uint8_t> payload);

  // Reads image bytes into image; anything but Ok leaves image untouched.
  static MetadataResult Decode(std::span<const uint8_t> bytes, MetadataImage& image);

  static bool ValidAssemblyName(std::string_view name);

  const std::string& AssemblyName() const { return assemblyName_; }
  const std::vector<uint8_t>& Payload() const { return payload_; }

 private:
  std::string assemblyName_;
  std::vector<uint8_t> payload_;
};

}  // namespace engine::hotupdate
