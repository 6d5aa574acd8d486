#pragma once
// One texture atlas of a 2D skeletal animation, with the material its pages draw with (the primary
// material), which may be missing in broken content.
#include "engine/core/Asset.h"
#include "engine/render/Material.h"

namespace engine {

class RigAtlas final : public Asset {
  ENGINE_TYPE(RigAtlas, Asset)

 public:
  using Asset::Asset;
  Ref<Material> primaryMaterial;
};

}  // namespace engine
