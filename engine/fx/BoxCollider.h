#pragma once
// A box-shaped collider (its centre and size in the object's space). Headless: it keeps the state
// that code switches (enabled, the box); nothing collides.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace engine {

class BoxCollider final : public Component {
  ENGINE_TYPE(BoxCollider, Component)

 public:
  Vector3 center;
  Vector3 size = Vector3::One();
};

}  // namespace engine
