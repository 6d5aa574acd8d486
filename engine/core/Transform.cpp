/*
 * Computes world placement on demand by walking up the parent links held by the scene objects;
 * nothing is cached, and the setters turn world values back into local fields.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

namespace engine {

Transform* Transform::parent() const {
  SceneObject* p = sceneObject().parent();
  return p ? &p->transform() : nullptr;
}

Quaternion Transform::rotation() const {
  Transform* p = parent();
  return p ? p->rotation() * localRotation : localRotation;
}

Vector3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? p->lossyScale().Scaled(localScale) : localScale;
}

Vector3 Transform::position() const {
  Transform* p = parent();
  if (!p) return localPosition;
  return p->position() + p->rotation().Rotate(localPosition.Scaled(p->lossyScale()));
}

void Transform::SetPosition(const Vector3& world) {
  Transform* p = parent();
  if (!p) {
    localPosition = world;
    return;
  }
  // Inverts position() step by step: with an unrotated parent at x 10 and world scale 2, world x
  // 14 is stored as 2.
  Vector3 local = p->rotation().Inverse().Rotate(world - p->position());
  Vector3 s = p->lossyScale();
  // A zero scale has no inverse, so that axis keeps the undivided offset instead of infinity or
  // NaN.
  auto div = [](float a, float b) { return b == 0 ? a : a / b; };
  localPosition = {div(local.x, s.x), div(local.y, s.y), div(local.z, s.z)};
}

void Transform::SetRotation(const Quaternion& world) {
  Transform* p = parent();
  localRotation = p ? p->rotation().Inverse() * world : world;
}

Vector3 Transform::TransformVector(const Vector3& local) const {
  Vector3 v = localRotation.Rotate(local.Scaled(localScale));
  // Each level scales before it rotates, so a non-uniform ancestor scale acts along that
  // ancestor's own axes, which a single lossyScale() cannot express.
  for (Transform* p = parent(); p; p = p->parent()) v = p->localRotation.Rotate(v.Scaled(p->localScale));
  return v;
}

Vector3 Transform::TransformPoint(const Vector3& local) const { return position() + TransformVector(local); }

void Transform::SetParent(Transform* parent, bool keepWorld) {
  sceneObject().SetParent(parent ? &parent->sceneObject() : nullptr, keepWorld);
}

}  // namespace engine
