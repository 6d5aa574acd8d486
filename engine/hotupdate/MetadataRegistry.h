#pragma once
// The accepted supplementary metadata images, by assembly name. Global() is the process's own
// registry, the one the launcher hands its ahead-of-time assembly images to; separate instances
// serve tests and tools. Safe to use from any thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hotupdate/MetadataImage.h"
#include "engine/hotupdate/MetadataResult.h"

namespace engine::hotupdate {

class MetadataRegistry {
 public:
  static MetadataRegistry& Global();

  // Accepts an assembly image. Anything but Ok is logged once, as an error, and changes nothing.
  MetadataResult Load(std::span<const uint8_t> image, MetadataMode mode);

  bool Contains(std::string_view assemblyName) const;
  std::optional<MetadataImage> Find(std::string_view assemblyName) const;
  std::vector<std::string> AssemblyNames() const;  // in name order

 private:
  mutable std::mutex mutex_;
  std::map<std::string, MetadataImage, std::less<>> images_;
};

}  // namespace engine::hotupdate
