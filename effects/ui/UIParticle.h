#pragma once
// The oldest particle widget: collects the active renderers of its object and hierarchy (leaving the
// objects of nested UIParticle widgets to them), gives them the sorting order of the nearest panel
// above and writes each new render queue of its draw call into their main materials.
#include "effects/ui/LegacyParticleWidget.h"

namespace Common::UITool {

class UIParticle final : public LegacyParticleWidget {
  ENGINE_TYPE(UIParticle, LegacyParticleWidget)

 public:
  // The object's UIParticle (added when missing) with its isShareMaterial field set; no material is
  // rewritten.
  static engine::Ref<UIParticle> Begin(engine::SceneObject& obj, bool isShareMaterial);

  bool IsSkeleton() const { return bIsSkeleton; }
  int SortingOrder() const { return sortingOrder; }

  engine::Ref<engine::Texture> mainTexture() const override { return {}; }
  [[noreturn]] void SetMainTexture(engine::Ref<engine::Texture> texture) override;

 protected:
  int GetParentUIPanelSortOrder();

  void Init() override;
  void ApplyQueue(int rq) override;
  void WriteQueue(engine::Renderer& renderer, int rq, bool shared) override;
  float FillShade() const override { return bIsSkeleton ? 0.0f : 1.0f; }

 private:
  friend struct UIParticleFields;
  bool bIsSkeleton = false;
  int sortingOrder = 0;
};

}  // namespace Common::UITool
