/*
 * Puts a transform back to its parent's origin and orientation at unit scale, and switches an
 * object off then on, whatever its state before.
 */
#include "Scripts/Oltrave/Base/SceneObjectExtensionBase.h"

namespace Vantor {

void SceneObjectExtensionBase::Reset(engine::Transform& transform) {
  transform.localScale = engine::Vector3::One();
  transform.localPosition = {0, 0, 0};
  transform.localRotation = engine::Quaternion::Identity();
}

engine::SceneObject& SceneObjectExtensionBase::ReActive(engine::SceneObject& object) {
  object.Activate(false);
  object.Activate(true);
  return object;
}

}  // namespace Vantor
