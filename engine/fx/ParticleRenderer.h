#pragma once
// The renderer of a particle system: its material slots draw the particles, the trail material
// draws their trails. Copies of materials made for it (an effect's trail copy) are its own and go
// with it.
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class Camera;
class Mesh;

class ParticleRenderer final : public Renderer {
  ENGINE_TYPE(ParticleRenderer, Renderer)

 public:
  // Stored field; may be none.
  Ref<Material> trailMaterial;

  // A copy of source that this renderer owns and destroys with itself.
  Ref<Material> MakeOwnedCopy(const Material& source);

  // Bakes the particles, as they are drawn for the camera, into mesh (replacing its contents): while
  // the particle system on this object has particles, a quad facing the camera over the renderer's
  // bounds. In world space with useTransform, else in this renderer's own space.
  void BakeMesh(Mesh& mesh, const Camera& camera, bool useTransform = false);
  int bakeCount() const { return bakes_; }

 protected:
  void OnDestroy() override;

 private:
  bool HasParticles() const;

  std::vector<Ref<Material>> copies_;
  int bakes_ = 0;
};

}  // namespace engine
