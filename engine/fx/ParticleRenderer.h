#pragma once
// The renderer of a particle system: its material slots draw the particles, the trail material
// draws their trails. Copies of materials made for it (an effect's trail copy) are its own and go
// with it.
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class ParticleRenderer final : public Renderer {
  ENGINE_TYPE(ParticleRenderer, Renderer)

 public:
  // Stored field; may be none.
  Ref<Material> trailMaterial;

  // A copy of source that this renderer owns and destroys with itself.
  Ref<Material> MakeOwnedCopy(const Material& source);

 protected:
  void OnDestroy() override;

 private:
  std::vector<Ref<Material>> copies_;
};

}  // namespace engine
