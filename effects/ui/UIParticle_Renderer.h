#pragma once
// The effect widget of one material slot of a plain renderer; a renderer with several slots gets one
// widget per slot.
#include "effects/ui/UIParticle_Base.h"
#include "engine/render/Renderer.h"

namespace Common::UITool {

class UIParticle_Renderer final : public UIParticle_Base {
  ENGINE_TYPE(UIParticle_Renderer, UIParticle_Base)

 public:
  // The stencil property ids again, under this class's own names.
  static const int Stencil;
  static const int StencilComp;

  virtual void Init(const engine::Ref<engine::Renderer>& baseRenderer, bool enableOriginMode, int matIndex);

  void Restore() override;
  void EnableStencilTest(int stencilValue, int compare) override;
  void DisableStencilTest() override;

  int matIndex() const { return m_matIndex; }

 private:
  friend struct UIParticle_RendererFields;
  void PutBackOrigin(engine::Renderer& renderer);

  engine::Ref<engine::Material> m_originMat;
  int m_matIndex = 0;
  engine::Ref<engine::Renderer> m_renderer;
};

}  // namespace Common::UITool
