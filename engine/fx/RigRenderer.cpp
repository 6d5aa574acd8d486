/*
 * Shows a rig through a MeshRenderer on the same object. The material comes from the rig data's
 * first atlas, passes through the override list and is written to the mesh's slot on wake and in
 * each late update.
 */
#include "engine/fx/RigRenderer.h"

#include <algorithm>

#include "engine/fx/FxFields.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"

namespace engine {

void RigRenderer::SetMaterialOverride(const Ref<Material>& original, const Ref<Material>& replacement) {
  if (!original) return;
  for (auto& [from, to] : overrides_)
    if (from == original) {
      to = replacement;
      return;
    }
  overrides_.emplace_back(original, replacement);
}

void RigRenderer::RemoveMaterialOverride(const Ref<Material>& original) {
  std::erase_if(overrides_, [&](const auto& entry) { return entry.first == original; });
}

Ref<Material> RigRenderer::MaterialFor(const Ref<Material>& original) const {
  // An override with an empty replacement stays in the list but has no effect: the original is
  // used.
  for (auto& [from, to] : overrides_)
    if (from == original && to) return to;
  return original;
}

Ref<Material> RigRenderer::DrawnMaterial() const {
  if (!data) return {};
  return MaterialFor(data->FirstMaterial());
}

Ref<Material> RigRenderer::MakeOwnedCopy(const Material& source) {
  Ref<Material> copy = Material::CreateCopy(source);
  copies_.push_back(copy);
  return copy;
}

void RigRenderer::OnWake() {
  if (!sceneObject().Has<MeshRenderer>()) sceneObject().Attach<MeshRenderer>();
  ApplyToMesh();
}

// Running after OnUpdate lets data or override changes made there show in the same frame. It also
// replaces a slot material set by other code.
void RigRenderer::OnLateUpdate() { ApplyToMesh(); }

void RigRenderer::OnDestroy() {
  // The copies belong to this component, so code that received one must not use it beyond this
  // point.
  for (auto& m : copies_) RenderAssets::Destroy(m);
  copies_.clear();
}

void RigRenderer::ApplyToMesh() {
  Ref<MeshRenderer> mesh = sceneObject().Find<MeshRenderer>();
  if (!mesh) return;
  Ref<Material> drawn = DrawnMaterial();
  // Skips the write when nothing changed. Without data the drawn material is empty, and the slot
  // is cleared.
  if (mesh->slotMaterial() == drawn) return;
  mesh->SetSlotMaterial(std::move(drawn));
}

namespace {
const bool registered = [] {
  ComponentRegistry::Register<RigRenderer>("RigRenderer").Field("data", &RigRenderer::data);
  return true;
}();
}  // namespace

}  // namespace engine
