#pragma once
// An effect widget: a 1x1 transparent placeholder widget that stands in a panel's draw order for one
// material of a renderer the toolkit does not draw (a particle system, a renderer slot, a skeleton).
// It takes that material as its widget material, hides its draw call's mesh and copies every render
// queue the draw call gets into the material, so the renderer draws between the widgets around it.
#include <vector>

#include "engine/ui/Widget.h"

namespace Common::UITool {

class UIParticle_Base : public engine::Widget {
  ENGINE_TYPE(UIParticle_Base, engine::Widget)

 public:
  // Shader property ids of the stencil reference and comparison.
  static const int StencilRef;
  static const int StencilComps;
  // Hide flags of every effect widget: not saved in the editor (4) nor in builds (16).
  static constexpr int kStorageFlags = 20;

  // Render queue of the renderer's material as found at Init; the controller groups by it.
  int OriginRenderQueue() const { return m_OriginRenderQueue; }
  // Whether Init ran and no Restore followed.
  bool IsInited() const { return m_isInited; }

  engine::Ref<engine::Texture> mainTexture() const override { return {}; }
  [[noreturn]] void SetMainTexture(engine::Ref<engine::Texture> texture) override;

  // The unit quad in transparent black.
  void FillGeometry(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                    std::vector<engine::Color>& cols) override;
  virtual void Restore() = 0;
  virtual void EnableStencilTest(int stencilValue, int compare) = 0;
  virtual void DisableStencilTest() = 0;
  virtual void OnDCRenderQueueChange(int rq);
  virtual void OnDCDestroy();
  virtual void OnWidgetDrawCallChangedCall(const engine::Ref<engine::DrawCall>& dc);

 protected:
  void OnWake() override;
  void OnDestroy() override;

  void SetOriginRenderQueue(int queue) { m_OriginRenderQueue = queue; }
  // Installs OnWidgetDrawCallChangedCall as the widget's draw-call-changed handler.
  void HookDrawCalls();
  void UnhookDrawCalls();
  // Sets "_StencilRef" and "_StencilComp", or "_StencilComp" alone, on a material when present.
  static void WriteStencil(const engine::Ref<engine::Material>& material, int stencilValue, int compare);
  static void WriteStencilComp(const engine::Ref<engine::Material>& material, int compare);

  int m_OriginRenderQueue = 0;
  bool m_EnableOriginMatMode = false;
  // The "initialised" marker: set by a successful Init, cleared by Restore.
  bool m_isInited = false;
};

}  // namespace Common::UITool
