#pragma once
// Placed on the root of an effect inside a panel: wraps every renderer material under the root in an
// effect widget, groups the widgets by the render queue their material had when attached, sorts the
// groups by that queue and gives them consecutive widget depths from Depth, so the effect draws in
// the UI's order. Depth and the stencil settings are followed every frame.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Panel.h"

namespace Common::UITool {

class UIParticle_Base;

class UIEffectController final : public engine::Component {
  ENGINE_TYPE(UIEffectController, engine::Component)

 public:
  class DepthList;

  UIEffectController();
  ~UIEffectController() override;

  // Stored fields.
  int Depth = 0;
  bool EnableStencilTest = false;
  int StencilValue = 0;
  int StencilComparison = 0;  // the engine's stencil comparison numbering, 0 disabled

  void Init();
  bool HaveInit() const { return m_isInit; }

  // The depth groups in depth order, and the renderers of the last gather (tests, diagnostics).
  const std::vector<std::unique_ptr<DepthList>>& groups() const { return m_uiParticleList; }
  const std::vector<engine::Ref<engine::Renderer>>& renderers() const { return m_renderers; }

 protected:
  void OnEnable() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  bool GetUIPanelFromParent();
  void GetAllRender();
  void GetRenders(engine::SceneObject& trans, std::vector<engine::Ref<engine::Renderer>>& list);
  static bool HasToolkitWidget(const engine::SceneObject& object);
  void AttachUIParticle(const engine::Ref<engine::Renderer>& render);
  void AttachRendererSlots(const engine::Ref<engine::Renderer>& render, bool originMode,
                           std::vector<engine::Ref<UIParticle_Base>>& made);
  void File(const engine::Ref<UIParticle_Base>& widget);
  void SortUiParticleListByRenderQueue();
  void RefreshEffectDepth(int depth);
  void ClearAllParticle();
  template <class Call>
  void ForEachMember(Call call);
  void MirrorStencil();

  std::vector<engine::Ref<engine::Renderer>> m_renderers;
  engine::Ref<engine::Panel> m_uiPanel;
  std::vector<std::unique_ptr<DepthList>> m_uiParticleList;
  bool m_hasList = false;
  bool m_enableStencilTest = false;
  int m_stencilValue = 0;
  int m_stencilComparison = 0;
  int m_depth = 0;
  bool m_isInit = false;
};

}  // namespace Common::UITool
