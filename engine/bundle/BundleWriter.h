#pragma once
// Builds a bundle file from named assets. The output depends only on the assets given, never on
// the order of the calls or on the clock: assets are laid out sorted by name and then kind.
// Nothing here logs: a refusal leaves its reason in *error.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/BundleAssetKind.h"

namespace engine {

class BundleWriter {
 public:
  // Refuses a name that is empty, longer than 1024 bytes or holds a control character, and a
  // name already added with the same kind.
  bool Add(std::string name, BundleAssetKind kind, std::span<const uint8_t> bytes,
           std::string* error = nullptr);
  bool Add(std::string name, BundleAssetKind kind, std::string_view bytes,
           std::string* error = nullptr);

  size_t Count() const { return assets_.size(); }

  std::vector<uint8_t> Build() const;

  // Builds, checks that the result opens, and writes it atomically (temporary file, rename).
  bool WriteFile(const std::filesystem::path& path, std::string* error = nullptr) const;

 private:
  struct Asset {
    std::string name;
    BundleAssetKind kind;
    std::vector<uint8_t> bytes;
  };
  std::vector<Asset> assets_;
};

}  // namespace engine
