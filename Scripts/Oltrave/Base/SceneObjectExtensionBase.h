#pragma once
// Extension operations on scene objects: create a singleton under a parent, reset a transform, and
// deactivate-then-reactivate an object.
#include "Scripts/Oltrave/Base/TypeName.h"
#include "engine/core/SceneObject.h"

namespace Vantor {

class SceneObjectExtensionBase {
 public:
  // A new child named after T under parent (world placement kept) with a T attached; T's wake handler
  // has published it as the instance when this returns. Checks nothing: a second call makes a second.
  template <class T>
  static void RegisterSingleton(engine::SceneObject& parent) {
    engine::Ref<engine::SceneObject> child = engine::SceneObject::Create(SimpleTypeName<T>());
    child->SetParent(&parent, true);
    child->template Attach<T>();
  }

  static void Reset(engine::Transform& transform);
  static engine::SceneObject& ReActive(engine::SceneObject& object);
};

}  // namespace Vantor
