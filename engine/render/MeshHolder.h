#pragma once
// Holds the mesh that a mesh renderer on the same object draws.
#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshHolder final : public Component {
  ENGINE_TYPE(MeshHolder, Component)

 public:
  Ref<Mesh> mesh;
};

}  // namespace engine
