/*
 * Keeps the widgets of one group at a common depth. The constructor and SetDepth store the number
 * and push it to each live member, while a widget that joins through Add gets it with the next
 * SetDepth.
 */
#include "effects/ui/DepthList.h"

#include "engine/core/SceneObject.h"

namespace Common::UITool {

using Self = UIEffectController::DepthList;

Self::DepthList(int depth, std::vector<engine::Ref<UIParticle_Base>> uiParticles)
    : m_depth(depth), m_uiParticles(std::move(uiParticles)) {
  ApplyDepth();
}

void Self::SetDepth(int depth) {
  m_depth = depth;
  ApplyDepth();
}

void Self::ApplyDepth() {
  for (auto& w : m_uiParticles)
    if (w) w->SetDepth(m_depth);
}

int Self::GetOriginRenderQueue() const {
  constexpr int kDeadMemberQueue = 3000;
  if (m_uiParticles.empty() || !m_uiParticles.front()) return kDeadMemberQueue;
  return m_uiParticles.front()->OriginRenderQueue();
}

bool Self::CheckParticleExits() {
  // Once a destroyed front member is dropped, GetOriginRenderQueue answers from the first survivor
  // instead of with 3000.
  std::erase_if(m_uiParticles, [](const engine::Ref<UIParticle_Base>& w) { return !w; });
  return !m_uiParticles.empty();
}

}  // namespace Common::UITool
