#pragma once
// The data of a 2D skeletal animation: bones, skins and their atlases. The headless model keeps the
// atlas list, which may be empty in broken content.
#include <vector>

#include "engine/core/Asset.h"
#include "engine/fx/RigAtlas.h"

namespace engine {

class RigData final : public Asset {
  ENGINE_TYPE(RigData, Asset)

 public:
  using Asset::Asset;
  std::vector<Ref<RigAtlas>> atlases;

  // The primary material of the first atlas; none when there is no atlas or it has no material.
  Ref<Material> FirstMaterial() const;
};

}  // namespace engine
