#pragma once
// Diagnostic of test scenes: steps a particle system by hand every frame and bakes its particles,
// as its renderer would draw them for the main camera, into a mesh that a mesh renderer draws in
// place of the particle renderer. Until every field set in the scene editor is there, it does what
// it can on waking and skips the frames, with one error.
#include "engine/core/Component.h"
#include "engine/fx/ParticleRenderer.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshHolder.h"
#include "engine/render/MeshRenderer.h"

class NewBehaviourScript final : public engine::Component {
  ENGINE_TYPE(NewBehaviourScript, engine::Component)

 public:
  engine::Ref<engine::ParticleSystem> particleSystem;
  engine::Ref<engine::ParticleRenderer> particleSystemRenderer;
  engine::Ref<engine::MeshHolder> meshFilter;
  engine::Ref<engine::MeshRenderer> meshRenderer;
  engine::Ref<engine::Mesh> _mesh;
  engine::Ref<engine::Camera> _mainCamera;

 protected:
  void OnWake() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void PlaceAtWorldOrigin();
  // Whether every field set in the scene editor is there; logs one error until they are.
  bool FieldsSet();

  engine::Ref<engine::Material> materialCopy_;
  bool reportedNoCamera_ = false;
  bool reportedUnset_ = false;
};
