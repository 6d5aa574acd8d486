#pragma once
// One depth group of an effect controller: the effect widgets whose materials had the same render
// queue when attached, all at one widget depth.
#include <vector>

#include "effects/ui/UIEffectController.h"
#include "effects/ui/UIParticle_Base.h"

namespace Common::UITool {

class UIEffectController::DepthList {
 public:
  DepthList(int depth, std::vector<engine::Ref<UIParticle_Base>> uiParticles);

  int Depth() const { return m_depth; }
  void SetDepth(int depth);
  const std::vector<engine::Ref<UIParticle_Base>>& UIParticles() const { return m_uiParticles; }
  void Add(const engine::Ref<UIParticle_Base>& widget) { m_uiParticles.push_back(widget); }

  // The OriginRenderQueue of the first member, or 3000 once that member is destroyed.
  int GetOriginRenderQueue() const;
  // Drops destroyed members; whether any is left.
  bool CheckParticleExits();

 private:
  void ApplyDepth();

  int m_depth;
  std::vector<engine::Ref<UIParticle_Base>> m_uiParticles;
};

}  // namespace Common::UITool
