/*
 * Waking creates the mesh, hands it to the mesh holder and gives the mesh renderer its own copy of
 * the particle material; each frame then advances the particles, empties the mesh and bakes into
 * it again. The component destroys both the mesh and the material copy when it goes. The main
 * camera is looked up on waking, not per frame.
 */
#include "effects/scene/NewBehaviourScript.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"
#include "engine/player/Time.h"
#include "engine/render/RenderAssets.h"

using namespace engine;

void NewBehaviourScript::OnWake() {
  // Called here just to log what is missing; its result is ignored because the steps below check
  // the references they use.
  FieldsSet();
  _mesh = Mesh::Create("Test");
  _mesh->SetStorageFlags(Mesh::kNeverSaved);
  if (meshFilter) meshFilter->mesh = _mesh;
  Ref<Material> source = particleSystemRenderer ? particleSystemRenderer->slotMaterial() : Ref<Material>();
  if (source && meshRenderer) {
    materialCopy_ = Material::CreateCopy(*source);
    meshRenderer->SetSlotMaterial(materialCopy_);
  }
  if (Camera* main = Camera::main()) _mainCamera = Ref<Camera>(main);
  PlaceAtWorldOrigin();
}

bool NewBehaviourScript::FieldsSet() {
  std::string missing;
  const auto check = [&missing](bool set, const char* name) {
    if (set) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  check(particleSystem != nullptr, "particleSystem");
  check(particleSystemRenderer != nullptr, "particleSystemRenderer");
  check(meshFilter != nullptr, "meshFilter");
  check(meshRenderer != nullptr, "meshRenderer");
  if (missing.empty()) {
    // Rearms the error, so a reference lost later is reported again.
    reportedUnset_ = false;
    return true;
  }
  if (!reportedUnset_) Log::Error("NewBehaviourScript: not set: " + missing + "; the particles are not baked");
  reportedUnset_ = true;
  return false;
}

void NewBehaviourScript::PlaceAtWorldOrigin() {
  Transform* parent = transform().parent();
  if (!parent) {
    Log::Error("NewBehaviourScript: no parent to place the baked mesh against");
    return;
  }
  // Cancels the parent's offset: an unrotated, unscaled parent at (3, 0, 5) gives a local position
  // of (-3, 0, -5), which is the world origin.
  transform().localPosition = -parent->position();
}

void NewBehaviourScript::OnUpdate() {
  if (!FieldsSet()) return;
  particleSystem->AdvanceBy(static_cast<float>(Time::deltaTime()), true, false);
  // Emptied before the camera check, so a frame without a camera leaves no stale particles in the
  // mesh.
  _mesh->Clear(false);
  if (!_mainCamera) {
    if (!reportedNoCamera_) Log::Error("NewBehaviourScript: no main camera to bake the particles for");
    reportedNoCamera_ = true;
    return;
  }
  particleSystemRenderer->BakeMesh(*_mesh, *_mainCamera, true);
  meshRenderer->bounds = particleSystemRenderer->bounds;
}

void NewBehaviourScript::OnDestroy() {
  RenderAssets::Destroy(_mesh);
  RenderAssets::Destroy(materialCopy_);
}

static const bool registered = [] {
  ComponentRegistry::Register<NewBehaviourScript>("NewBehaviourScript")
      .Field("particleSystem", &NewBehaviourScript::particleSystem)
      .Field("particleSystemRenderer", &NewBehaviourScript::particleSystemRenderer)
      .Field("meshFilter", &NewBehaviourScript::meshFilter)
      .Field("meshRenderer", &NewBehaviourScript::meshRenderer);
  return true;
}();
