#pragma once
// Copies a scene object with its children: names, active flags, local placement, and every
// registered component with its enabled flag and stored fields (the fields a template would fill).
// References into the copied tree point at the copy; components without a registry entry are left
// out, as a template could not name them either.
#include "engine/core/SceneObject.h"

namespace engine {

class ObjectCopy {
 public:
  // The copy as a root of the active scene, or under parent. Handlers run once the whole copy is
  // built and filled, as for a template.
  static Ref<SceneObject> Spawn(const SceneObject& source, SceneObject* parent = nullptr);
};

}  // namespace engine
