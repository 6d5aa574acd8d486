#pragma once
// One asset of a package manifest: its location (the key the game asks for), the bundle that holds
// it and its type. A raw asset is a raw bundle's file as it stands; the others live in a bundle
// file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kessa {

enum class AssetType { Text, Template, Scene, Binary, Raw };

// "text", "template", "scene", "binary", "raw".
std::string_view AssetTypeName(AssetType type);
std::optional<AssetType> AssetTypeFromName(std::string_view name);

struct ManifestAsset {
  std::string location;
  size_t bundle = 0;  // index into Manifest::bundles
  AssetType type = AssetType::Binary;

  friend bool operator==(const ManifestAsset&, const ManifestAsset&) = default;
};

}  // namespace kessa
