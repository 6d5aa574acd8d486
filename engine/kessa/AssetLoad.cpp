/*
 * Gives out the asset only while the handle is valid and its load has succeeded; spawning goes
 * through the same check, so a released handle logs an error and returns null.
 */
#include "engine/kessa/AssetLoad.h"

#include "engine/core/Template.h"
#include "engine/kessa/ManagerLog.h"

namespace kessa {

engine::Ref<engine::Asset> AssetLoad::asset() const {
  if (!isValid() || status() != OpStatus::Succeeded) return {};
  return asset_;
}

engine::Ref<engine::SceneObject> AssetLoad::Spawn(engine::SceneObject* parent) const {
  auto tree = As<engine::Template>();
  if (!tree) {
    ManagerLog::Error("cannot spawn " + location() + ": the handle holds no loaded template");
    return {};
  }
  return tree->Spawn(parent);
}

}  // namespace kessa
