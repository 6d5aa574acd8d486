#pragma once
// The kinds of asset a bundle file holds: plain text, a template (a JSON tree of scene objects), a
// scene (a JSON tree) and opaque bytes. The numbers are the kind bytes stored in the file's index.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class BundleAssetKind : uint8_t { Text = 1, Template = 2, Scene = 3, Binary = 4 };

// "text", "template", "scene", "binary".
std::string_view BundleAssetKindName(BundleAssetKind kind);
std::optional<BundleAssetKind> BundleAssetKindFromName(std::string_view name);
std::optional<BundleAssetKind> BundleAssetKindFromByte(uint8_t value);

}  // namespace engine
