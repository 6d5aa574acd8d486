#pragma once
// The particle widgets that collect the renderers of their whole hierarchy (inactive ones included)
// or of their own object only, and write each new render queue into every material slot of them.
#include "effects/ui/LegacyParticleWidget.h"

namespace Common::UITool {

class HierarchyParticleWidget : public LegacyParticleWidget {
  ENGINE_TYPE(HierarchyParticleWidget, LegacyParticleWidget)

 public:
  bool isInfectChildren = true;

 protected:
  void Init() override;
  void ApplyQueue(int rq) override;
  void WriteQueue(engine::Renderer& renderer, int rq, bool shared) override;
  // Runs on the freshly collected renderers.
  virtual void OnCollected() {}
};

}  // namespace Common::UITool
