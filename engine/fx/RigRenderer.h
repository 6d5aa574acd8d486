#pragma once
// Draws a 2D skeletal animation through the mesh renderer beside it on the same object. Its
// material override map swaps a material of the data for another one (an effect's copy, for
// example): each frame the mesh renderer is given the data's materials through that map.
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/fx/RigData.h"
#include "engine/render/Material.h"

namespace engine {

class RigRenderer : public Component {
  ENGINE_TYPE(RigRenderer, Component)

 public:
  // Stored field.
  Ref<RigData> data;

  // Replaces an earlier entry of the same original.
  void SetMaterialOverride(const Ref<Material>& original, const Ref<Material>& replacement);
  void RemoveMaterialOverride(const Ref<Material>& original);
  // The replacement of original, or original itself when the map has none.
  Ref<Material> MaterialFor(const Ref<Material>& original) const;
  size_t overrideCount() const { return overrides_.size(); }

  // What the mesh renderer draws with: the first atlas's primary material through the map.
  Ref<Material> DrawnMaterial() const;

  // A copy of source that this component owns and destroys with itself.
  Ref<Material> MakeOwnedCopy(const Material& source);

 protected:
  // Puts a mesh renderer beside itself when the object has none. Kinds that override these call them.
  void OnWake() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  void ApplyToMesh();

  std::vector<std::pair<Ref<Material>, Ref<Material>>> overrides_;
  std::vector<Ref<Material>> copies_;
};

}  // namespace engine
