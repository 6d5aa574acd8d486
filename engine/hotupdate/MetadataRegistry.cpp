/*
 * Decodes an image before taking the lock, so a long parse does not hold up lookups from other
 * threads, then stores it under its assembly name. Load is what adds entries; Find and
 * AssemblyNames return copies, which stay usable once mutex_ is released.
 */
#include "engine/hotupdate/MetadataRegistry.h"

#include <fmt/format.h>

#include <utility>

#include "engine/io/Log.h"

namespace engine::hotupdate {
namespace {

MetadataResult Refuse(MetadataResult result, std::string_view detail = {}) {
  std::string line = fmt::format("supplementary metadata refused: {}", MetadataResultText(result));
  if (!detail.empty()) line += fmt::format(" ({})", detail);
  Log::Error(line);
  return result;
}

}  // namespace

MetadataRegistry& MetadataRegistry::Global() {
  static MetadataRegistry registry;
  return registry;
}

MetadataResult MetadataRegistry::Load(std::span<const uint8_t> image, MetadataMode mode) {
  if (mode != MetadataMode::Superset) return Refuse(MetadataResult::UnsupportedMode);
  MetadataImage decoded;
  const MetadataResult result = MetadataImage::Decode(image, decoded);
  if (result != MetadataResult::Ok) return Refuse(result);
  // Copied out because decoded is moved into the map below, while the refusal still needs the
  // name.
  const std::string name = decoded.AssemblyName();
  bool added = false;
  {
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing entry alone, so a second image of the same name yields false
    // and the first one stays.
    added = images_.try_emplace(name, std::move(decoded)).second;
  }
  // Logging happens here, after the block above has released the mutex.
  return added ? MetadataResult::Ok : Refuse(MetadataResult::AlreadyLoaded, name);
}

bool MetadataRegistry::Contains(std::string_view assemblyName) const {
  std::lock_guard lock(mutex_);
  return images_.find(assemblyName) != images_.end();
}

std::optional<MetadataImage> MetadataRegistry::Find(std::string_view assemblyName) const {
  std::lock_guard lock(mutex_);
  auto found = images_.find(assemblyName);
  if (found == images_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> MetadataRegistry::AssemblyNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, image] : images_) names.push_back(name);
  return names;
}

}  // namespace engine::hotupdate
