#pragma once
// One row of a bundle file's index: an asset's name and kind, and where its bytes lie (offset from
// the start of the data area, size). Names are unique per kind within a bundle.
#include <cstdint>
#include <string>

#include "engine/bundle/BundleAssetKind.h"

namespace engine {

struct BundleAssetInfo {
  std::string name;
  BundleAssetKind kind = BundleAssetKind::Binary;
  uint64_t offset = 0;
  uint64_t size = 0;

  friend bool operator==(const BundleAssetInfo&, const BundleAssetInfo&) = default;
};

}  // namespace engine
