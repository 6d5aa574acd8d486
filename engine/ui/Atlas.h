#pragma once
// A sprite atlas: the material (with its texture) that the sprites cut from it draw with.
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class Atlas final : public Component {
  ENGINE_TYPE(Atlas, Component)

 public:
  Ref<Material> spriteMaterial;
};

}  // namespace engine
