/*
 * Carries the render queue from a widget's draw call to the renderers' materials. OnEnable runs
 * the derived Init, which installs the handler. When a draw call arrives, OnDrawCall hides its
 * mesh and subscribes to its queue, and OnQueue forwards each changed value to ApplyQueue.
 */
#include "effects/ui/LegacyParticleWidget.h"

#include "engine/player/Application.h"
#include "engine/ui/DrawCall.h"

namespace Common::UITool {

using engine::Material;
using engine::Ref;

void LegacyParticleWidget::SetShareMaterial(bool value) {
  if (value == isShareMaterial) return;
  isShareMaterial = value;
  for (const Ref<engine::Renderer>& r : renderList)
    if (r) WriteQueue(*r, renderQueue, value);
}

Ref<Material> LegacyParticleWidget::material() const {
  if (renderList.empty()) return {};
  engine::Renderer* first = renderList.front().get();
  if (!first) return {};
  if (WritesShared()) return first->slotMaterial();
  return first->material();
}

bool LegacyParticleWidget::WritesShared() const { return !engine::Application::isPlaying() || isShareMaterial; }

void LegacyParticleWidget::OnEnable() {
  Widget::OnEnable();
  // Set before Init, which is expected to clear it; if it stays set, OnWidgetUpdate calls Init
  // again.
  mBDirty = true;
  Init();
}

void LegacyParticleWidget::OnWidgetUpdate() {
  Widget::OnWidgetUpdate();
  if (mBDirty) Init();
}

void LegacyParticleWidget::FillGeometry(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                                        std::vector<engine::Color>& cols) {
  const float v = FillShade();
  // The three arrays each grow by four entries in the same corner order and must stay in step.
  verts.insert(verts.end(), {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  uvs.insert(uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  cols.insert(cols.end(), 4, engine::Color{v, v, v, 0});
}

void LegacyParticleWidget::InstallDrawCallHandler() {
  // The callback may outlive the widget, so it holds a Ref and tests it on each call.
  Ref<LegacyParticleWidget> self(this);
  onDrawCallChanged = [self](const Ref<engine::DrawCall>& dc) {
    if (self) self->OnDrawCall(dc);
  };
}

void LegacyParticleWidget::OnDrawCall(const Ref<engine::DrawCall>& dc) {
  if (!dc) {
    // Forgetting the queue lets the next draw call pass the equality check in OnQueue even with
    // the same number: after 3001 and a lost draw call, 3001 is written again.
    renderQueue = -1;
    return;
  }
  dc->DisableMeshRenderer();
  Ref<LegacyParticleWidget> self(this);
  dc->onRenderQueueChanged = [self](int rq) {
    if (self) self->OnQueue(rq);
  };
}

void LegacyParticleWidget::OnQueue(int rq) {
  if (rq == renderQueue) return;
  ApplyQueue(rq);
}

}  // namespace Common::UITool
