#pragma once
// Render-queue follower: placed on an object with a renderer (or on the root of several) inside a
// panel, it gives the renderer(s) the render queue of the nearest widget's draw call above it plus
// a fixed offset. It registers with its panel's sort list and writes the queue only when the panel's
// updateUISort runs. Until a panel is found it retries every frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RenderQueueFollower.h"
#include "engine/ui/Widget.h"

namespace Common::UITool {

class KPUIRenderQueueToWidget : public engine::Component, public engine::RenderQueueFollower {
  ENGINE_TYPE(KPUIRenderQueueToWidget, engine::Component)

 public:
  engine::Ref<engine::Widget> widget;
  int rendererQOffset = 3000;
  bool runOnlyOnce = false;
  bool IsChangeShareMaterial = true;
  bool IsInfectChildren = false;
  // Carried by the templates; the widget search runs in every scene whatever it holds.
  bool needFind = false;
  engine::Ref<engine::Panel> panel;

  void UpdateSortUI() override;
  void GetParentWidget();

  const std::vector<engine::Ref<engine::Transform>>& collectedTransforms() const { return m_lisComponent; }
  const std::vector<engine::Ref<engine::Renderer>>& collectedRenderers() const { return m_lisComponentRender; }

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void SetRenerQueue(engine::Renderer* rend);
  void Collect();
  void FindOwnPanel();
  void FindPanelAboveAndRegister();

  std::vector<engine::Ref<engine::Transform>> m_lisComponent;
  std::vector<engine::Ref<engine::Renderer>> m_lisComponentRender;
  engine::Ref<engine::Renderer> r;
  bool m_bGetParentWidget = false;
};

}  // namespace Common::UITool
