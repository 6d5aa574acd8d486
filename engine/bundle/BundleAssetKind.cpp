/*
 * Translates asset kinds to and from their names and index bytes by searching one small table, so
 * a kind has to be listed there to be recognised.
 */
#include "engine/bundle/BundleAssetKind.h"

#include <array>
#include <utility>

namespace engine {
namespace {

constexpr std::array<std::pair<BundleAssetKind, std::string_view>, 4> kNames{{
    {BundleAssetKind::Text, "text"},
    {BundleAssetKind::Template, "template"},
    {BundleAssetKind::Scene, "scene"},
    {BundleAssetKind::Binary, "binary"},
}};

}  // namespace

std::string_view BundleAssetKindName(BundleAssetKind kind) {
  for (const auto& [value, name] : kNames) {
    if (value == kind) return name;
  }
  return "unknown";
}

std::optional<BundleAssetKind> BundleAssetKindFromName(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

// Compares against the table instead of casting first, so a byte such as 0 or 5 gives nullopt, not
// a kind outside the enum.
std::optional<BundleAssetKind> BundleAssetKindFromByte(uint8_t value) {
  for (const auto& entry : kNames) {
    if (static_cast<uint8_t>(entry.first) == value) return entry.first;
  }
  return std::nullopt;
}

}  // namespace engine
