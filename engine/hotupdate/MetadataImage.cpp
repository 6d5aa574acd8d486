/*
 * Packs a named payload into one self-checking block of bytes and unpacks it again. Encode writes
 * the magic, version, name length, name, payload length, SHA-256 digest and payload in that order,
 * with little-endian numbers. Decode walks the same layout, so a change to the order or to a field
 * width has to be made on both sides. Encode throws on input it cannot carry, while Decode returns
 * a result code.
 */
#include "engine/hotupdate/MetadataImage.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace engine::hotupdate {
namespace {

using Digest = std::array<uint8_t, 32>;

constexpr char kMagic[4] = {'V', 'M', 'D', 'I'};
constexpr size_t kHeadSize = sizeof(kMagic) + 2 + 2;  // magic, version, name length
constexpr size_t kTailSize = 4 + sizeof(Digest);      // payload length, digest
constexpr size_t kMaxNameSize = 255;

Digest Sha256(std::span<const uint8_t> bytes) {
  Digest digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

// No bounds check: callers test the size first. The width may be at most 4; the bytes 0x34 0x12
// read as 0x1234.
uint32_t ReadLittle(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

void AppendLittle(std::vector<uint8_t>& out, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

MetadataImage::MetadataImage(std::string assemblyName, std::vector<uint8_t> payload)
    : assemblyName_(std::move(assemblyName)), payload_(std::move(payload)) {}

// Used in both directions, so Decode accepts no name that Encode would refuse. Single dots pass,
// as in "a.b", but "a..b" does not.
bool MetadataImage::ValidAssemblyName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameSize) return false;
  if (name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), NameCharacter);
}

std::vector<uint8_t> MetadataImage::Encode(std::string_view assemblyName,
                                           std::span<const uint8_t> payload) {
  if (!ValidAssemblyName(assemblyName)) {
    throw std::invalid_argument("metadata image cannot carry the assembly name \"" +
                                std::string(assemblyName) + "\"");
  }
  // The length field has four bytes, so a larger size would be cut off by the cast below.
  if (payload.size() > UINT32_MAX) throw std::invalid_argument("metadata payload is too large");
  std::vector<uint8_t> out(kMagic, kMagic + sizeof(kMagic));
  AppendLittle(out, kFormatVersion, 2);
  AppendLittle(out, static_cast<uint32_t>(assemblyName.size()), 2);
  out.insert(out.end(), assemblyName.begin(), assemblyName.end());
  AppendLittle(out, static_cast<uint32_t>(payload.size()), 4);
  const Digest digest = Sha256(payload);
  out.insert(out.end(), digest.begin(), digest.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

MetadataResult MetadataImage::Decode(std::span<const uint8_t> bytes, MetadataImage& image) {
  if (bytes.empty()) return MetadataResult::EmptyImage;
  if (bytes.size() < kHeadSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    return MetadataResult::BadImageFormat;
  }
  if (ReadLittle(bytes, 4, 2) != kFormatVersion) return MetadataResult::UnsupportedVersion;
  const size_t nameSize = ReadLittle(bytes, 6, 2);
  // Once this holds, the subtraction and reads below stay in range. A two-byte name length is too
  // small to overflow the sum.
  if (bytes.size() < kHeadSize + nameSize + kTailSize) return MetadataResult::BadImageFormat;
  const std::string name(reinterpret_cast<const char*>(bytes.data() + kHeadSize), nameSize);
  if (!ValidAssemblyName(name)) return MetadataResult::BadImageFormat;
  const size_t lengthAt = kHeadSize + nameSize;
  const size_t payloadAt = lengthAt + kTailSize;
  // The match must be exact, so both missing and trailing bytes are refused. With a 4-character
  // name the length is at 12 and the payload at 48, so an image of 148 bytes must state 100.
  if (bytes.size() - payloadAt != ReadLittle(bytes, lengthAt, 4)) return MetadataResult::BadImageFormat;
  const std::span<const uint8_t> payload = bytes.subspan(payloadAt);
  const Digest digest = Sha256(payload);
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + lengthAt + 4)) {
    return MetadataResult::CorruptImage;
  }
  // Assigned last, so the caller's image is unchanged on every failure. The payload is copied and
  // does not depend on the input bytes afterwards.
  image = MetadataImage(name, std::vector<uint8_t>(payload.begin(), payload.end()));
  return MetadataResult::Ok;
}

}  // namespace engine::hotupdate
