#pragma once
// The effect widget of a particle system: stands for the renderer's material in one slot (always
// slot 0) and keeps the trail material in step with it.
#include "effects/ui/UIParticle_Base.h"
#include "engine/fx/ParticleRenderer.h"

namespace Common::UITool {

class UIParticle_ParticleSystem final : public UIParticle_Base {
  ENGINE_TYPE(UIParticle_ParticleSystem, UIParticle_Base)

 public:
  void Init(const engine::Ref<engine::ParticleRenderer>& particleRenderer, bool enableOriginMode, int matIndex);

  void Restore() override;
  void EnableStencilTest(int stencilValue, int compare) override;
  void DisableStencilTest() override;
  void OnDCRenderQueueChange(int rq) override;

  const engine::Ref<engine::Material>& trailMaterial() const { return m_trailMat; }

 private:
  friend struct UIParticle_ParticleSystemFields;
  void TakeTrail(engine::ParticleRenderer& renderer);
  void PutBackOrigin(engine::ParticleRenderer& renderer);

  engine::Ref<engine::Material> m_originMat;
  engine::Ref<engine::ParticleRenderer> m_particleSystemRenderer;
  engine::Ref<engine::Material> m_originTrailMat;
  engine::Ref<engine::Material> m_trailMat;
  int m_matIndex = 0;
};

}  // namespace Common::UITool
