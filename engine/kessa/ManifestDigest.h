#pragma once
// SHA-256 as the package manifest uses it: 64 lower-case hex digits naming a bundle's content and
// the manifest itself. Feed bytes as they arrive (a download) or hash a whole buffer or file at
// once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kessa {

class ManifestDigest {
 public:
  static constexpr size_t kHexLength = 64;

  ManifestDigest();
  ~ManifestDigest();
  ManifestDigest(ManifestDigest&&) noexcept;
  ManifestDigest& operator=(ManifestDigest&&) noexcept;

  void Update(std::span<const uint8_t> bytes);
  void Update(std::string_view bytes);
  // The digest of everything fed so far; the object starts over afterwards.
  std::string FinishHex();

  static std::string Sha256Hex(std::span<const uint8_t> bytes);
  static std::string Sha256Hex(std::string_view bytes);
  // Reads the file in pieces; nullopt when it cannot be read.
  static std::optional<std::string> FileSha256Hex(const std::filesystem::path& path);

  // Exactly 64 characters of 0-9 and a-f.
  static bool IsSha256Hex(std::string_view text);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kessa
