/*
 * Translates between asset types and the names used in the manifest, in both directions through
 * one table, so a new type needs a row here.
 */
#include "engine/kessa/ManifestAsset.h"

#include <array>
#include <utility>

namespace kessa {
namespace {

constexpr std::array<std::pair<AssetType, std::string_view>, 5> kNames{{
    {AssetType::Text, "text"},
    {AssetType::Template, "template"},
    {AssetType::Scene, "scene"},
    {AssetType::Binary, "binary"},
    {AssetType::Raw, "raw"},
}};

}  // namespace

std::string_view AssetTypeName(AssetType type) {
  for (const auto& [value, name] : kNames) {
    if (value == type) return name;
  }
  // A value without a row is named like the default type of ManifestAsset.
  return "binary";
}

std::optional<AssetType> AssetTypeFromName(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    // The match is exact, including case; an unknown name gives nullopt, not a default.
    if (text == name) return value;
  }
  return std::nullopt;
}

}  // namespace kessa
