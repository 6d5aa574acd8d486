/*
 * Draws a particle system through an ordinary mesh. Waking creates the mesh, hands it to the mesh
 * holder and looks up the main camera once; each update then advances the particles, empties the
 * mesh and, given a camera, bakes the new state into it. The component made the mesh and the
 * material copy, so it destroys both.
 */
#include "effects/scene/NewBehaviourScript.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"
#include "engine/player/Time.h"
#include "engine/render/RenderAssets.h"

using namespace engine;

void NewBehaviourScript::OnWake() {
  _mesh = Mesh::Create("Test");
  _mesh->SetStorageFlags(Mesh::kNeverSaved);
  meshFilter->mesh = _mesh;
  if (Ref<Material> source = particleSystemRenderer->slotMaterial()) {
    materialCopy_ = Material::CreateCopy(*source);
    meshRenderer->SetSlotMaterial(materialCopy_);
  }
  if (Camera* main = Camera::main()) _mainCamera = Ref<Camera>(main);
  PlaceAtWorldOrigin();
}

void NewBehaviourScript::PlaceAtWorldOrigin() {
  Transform* parent = transform().parent();
  if (!parent) {
    Log::Error("NewBehaviourScript: no parent to place the baked mesh against");
    return;
  }
  // With the parent at (3, 0, 0) this gives (-3, 0, 0), which cancels out to the world origin
  // while the parent is neither rotated nor scaled.
  transform().localPosition = -parent->position();
}

void NewBehaviourScript::OnUpdate() {
  particleSystem->AdvanceBy(static_cast<float>(Time::deltaTime()), true, false);
  // Cleared ahead of the camera test, so without a camera the mesh stays empty.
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
