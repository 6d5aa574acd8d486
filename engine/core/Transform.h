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
  // Reading rotation() back gives the quaternion set here (the same sign, up to rounding).
  void SetRotation(const Quaternion& world);

  // Euler angles in degrees (z, then x, then y), each read back in [0, 360).
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  Vector3 localEulerAngles() const { return localRotation.EulerAngles(); }
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::FromEuler(degrees)); }
  void SetLocalEulerAngles(const Vector3& degrees) { localRotation = Quaternion::FromEuler(degrees); }

  // A direction or offset from local to world space: scale and rotation, no translation.
  Vector3 TransformVector(const Vector3& local) const;
  // A point from local to world space.
  Vector3 TransformPoint(const Vector3& local) const;

  // Re-parents the owning object (null: to the scene's root).
  void SetParent(Transform* parent, bool keepWorld = true);
  // Makes the owning object a root of its scene, keeping its world pose.
  void Unparent() { SetParent(nullptr, true); }
};

}  // namespace engine
