#pragma once
// Base of every component that draws with materials (mesh renderers, particle renderers, skeleton
// meshes). It holds one material per slot, the sorting order and layer name, and its bounds.
//
// Shared materials are the assets themselves. The instance materials are the renderer's own: the
// first access replaces each shared slot with a copy the renderer owns (and destroys with itself);
// later accesses return the same copies. Kinds that override OnDestroy call Renderer::OnDestroy.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Component {
  ENGINE_TYPE(Renderer, Component)

 public:
  int sortingOrder = 0;
  std::string drawLayerName = "Default";
  Bounds bounds;

  // Slot 0, or null when there is no slot.
  Ref<Material> slotMaterial() const;
  // Sets slot 0 (making it when there is no slot).
  void SetSlotMaterial(Ref<Material> material);
  // A copy of the slots; setting replaces them all.
  std::vector<Ref<Material>> slotMaterials() const { return slots_; }
  void SetSlotMaterials(std::vector<Ref<Material>> materials);
  // The slots without a copy, for code that only reads them.
  const std::vector<Ref<Material>>& materialSlots() const { return slots_; }
  size_t materialCount() const { return slots_.size(); }

  // The renderer's own copy of slot 0 (null when the slot is empty).
  Ref<Material> material();
  // The renderer's own copies of every slot (empty slots stay null).
  std::vector<Ref<Material>> materials();
  // The renderer's own copy of one slot; null when the slot is missing or empty.
  Ref<Material> InstanceMaterial(size_t slot);
  void SetMaterial(Ref<Material> material) { SetSlotMaterial(std::move(material)); }
  void SetMaterials(std::vector<Ref<Material>> materials) { SetSlotMaterials(std::move(materials)); }

  // Whether the material is a copy this renderer owns.
  bool Owns(const Ref<Material>& material) const;

 protected:
  void OnDestroy() override;

 private:
  friend struct RendererFields;
  std::vector<Ref<Material>> slots_;
  std::vector<Ref<Material>> owned_;
};

}  // namespace engine
