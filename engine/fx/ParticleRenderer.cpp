#include "engine/fx/ParticleRenderer.h"

#include "engine/render/RenderAssets.h"
#include "engine/render/RendererFields.h"

namespace engine {

Ref<Material> ParticleRenderer::MakeOwnedCopy(const Material& source) {
  Ref<Material> copy = Material::CreateCopy(source);
  copies_.push_back(copy);
  return copy;
}

void ParticleRenderer::OnDestroy() {
  for (auto& m : copies_) RenderAssets::Destroy(m);
  copies_.clear();
  Renderer::OnDestroy();
}

namespace {
const bool registered = [] {
  auto registration = ComponentRegistry::Register<ParticleRenderer>("ParticleRenderer");
  RendererFields::Add(registration);
  registration.Field("trailMaterial", &ParticleRenderer::trailMaterial);
  return true;
}();
}  // namespace

}  // namespace engine
