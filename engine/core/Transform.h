#pragma once
// Position, rotation and scale of a scene object relative to its parent. Every scene object has one;
// the parent and child links themselves live on the scene object.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace engine {

class Transform final : public Component {
  ENGINE_TYPE(Transform, Component)

 public:
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localScale = Vector3::One();

  Transform* parent() const;
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& world);
  void SetRotation(const Quaternion& world);

  // Re-parents the owning object (null: to the scene's root).
  void SetParent(Transform* parent, bool keepWorld = true);
};

}  // namespace engine
