#pragma once
// The effect widget of a 2D skeletal animation: the rig draws with the widget's material through its
// material override map, in place of the primary material of its first atlas.
#include "effects/ui/UIParticle_Base.h"
#include "engine/fx/RigRenderer.h"

namespace Common::UITool {

class UIParticle_Skeleton final : public UIParticle_Base {
  ENGINE_TYPE(UIParticle_Skeleton, UIParticle_Base)

 public:
  void Init(const engine::Ref<engine::RigRenderer>& rig, bool enableOriginMode);

  void Restore() override;
  void EnableStencilTest(int stencilValue, int compare) override;
  void DisableStencilTest() override;
  void OnDCRenderQueueChange(int rq) override;

  // The widget size for one axis of the object's local scale: the whole part of 2 / scale. A scale
  // of 0 or a quotient that is not finite or does not fit 32 bits keeps the minimum size 2; a
  // negative quotient gives 0.
  static int SizeForScale(float scale);

 private:
  friend struct UIParticle_SkeletonFields;

  engine::Ref<engine::RigRenderer> m_renderer;
  engine::Ref<engine::Material> m_originMat;
};

}  // namespace Common::UITool
