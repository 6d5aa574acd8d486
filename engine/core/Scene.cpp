/*
 * Tears a scene down root by root through the World.
 */
#include "engine/core/Scene.h"

#include "engine/core/World.h"

namespace engine {

Scene::~Scene() = default;

void Scene::DestroyAll() {
  while (!roots_.empty()) {
    size_t before = roots_.size();
    World::Get().DestroyObjectNow(*roots_.front());
    // Without this, a root still listed after the call would keep the loop running.
    if (roots_.size() == before) roots_.erase(roots_.begin());
  }
}

}  // namespace engine
