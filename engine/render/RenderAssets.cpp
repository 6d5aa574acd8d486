/*
 * Keeps run-time assets in one map keyed by their address, from Adopt until Destroy hands them to
 * the world.
 */
#include "engine/render/RenderAssets.h"

#include <unordered_map>

#include "engine/core/World.h"

namespace engine {
namespace {
std::unordered_map<const Object*, std::unique_ptr<Asset>>& Owned() {
  static std::unordered_map<const Object*, std::unique_ptr<Asset>> owned;
  return owned;
}
}  // namespace

void RenderAssets::Adopt(std::unique_ptr<Asset> asset) {
  const Object* key = asset.get();
  Owned()[key] = std::move(asset);
}

void RenderAssets::Destroy(const Object* asset) {
  if (!asset) return;
  auto it = Owned().find(asset);
  if (it == Owned().end()) return;
  // Taken out of the map before Unload runs, so a nested Destroy of the same asset finds nothing.
  std::unique_ptr<Asset> owned = std::move(it->second);
  Owned().erase(it);
  owned->Unload();
  World::Get().Bury(std::move(owned));
}

size_t RenderAssets::count() { return Owned().size(); }

}  // namespace engine
