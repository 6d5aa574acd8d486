/*
 * Gives a renderer private copies of its shared materials on demand. InstanceMaterial puts the
 * copy in the slot and lists it in owned_, which is how a later access recognises it and how
 * OnDestroy knows what to destroy.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/RenderAssets.h"

namespace engine {

Ref<Material> Renderer::slotMaterial() const { return slots_.empty() ? Ref<Material>() : slots_.front(); }

void Renderer::SetSlotMaterial(Ref<Material> material) {
  if (slots_.empty()) slots_.resize(1);
  slots_.front() = std::move(material);
}

void Renderer::SetSlotMaterials(std::vector<Ref<Material>> materials) { slots_ = std::move(materials); }

bool Renderer::Owns(const Ref<Material>& material) const {
  if (!material) return false;
  return std::any_of(owned_.begin(), owned_.end(), [&](const Ref<Material>& m) { return m == material; });
}

Ref<Material> Renderer::InstanceMaterial(size_t slot) {
  if (slot >= slots_.size() || !slots_[slot]) return {};
  Ref<Material>& current = slots_[slot];
  if (Owns(current)) return current;
  // Only this slot changes: two slots that share one material end up with two separate copies.
  Ref<Material> copy = Material::CreateCopy(*current);
  owned_.push_back(copy);
  current = copy;
  return copy;
}

Ref<Material> Renderer::material() { return InstanceMaterial(0); }

std::vector<Ref<Material>> Renderer::materials() {
  for (size_t i = 0; i < slots_.size(); ++i) InstanceMaterial(i);
  return slots_;
}

void Renderer::OnDestroy() {
  // Shared materials still in the slots are left alone.
  for (auto& m : owned_) RenderAssets::Destroy(m);
  owned_.clear();
}

}  // namespace engine
