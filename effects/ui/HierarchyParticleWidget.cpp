/*
 * Gathers the renderers in Init and spreads a render queue over their material slots. ApplyQueue
 * stores the new queue, asks WritesShared once which kind of material to write, and hands each
 * live renderer to WriteQueue.
 */
#include "effects/ui/HierarchyParticleWidget.h"

#include "engine/core/SceneObject.h"

namespace Common::UITool {

using engine::Ref;
using engine::Renderer;

void HierarchyParticleWidget::Init() {
  // Clearing the flag keeps OnWidgetUpdate from running Init again on the next update.
  mBDirty = false;
  renderList.clear();
  engine::SceneObject& own = sceneObject();
  renderList = isInfectChildren ? own.FindAllInChildren<Renderer>(true) : own.FindAll<Renderer>();
  // The hook runs after the list is filled and before the draw-call handler exists, so a derived
  // class sees the complete list first.
  OnCollected();
  InstallDrawCallHandler();
  MarkChanged();
}

void HierarchyParticleWidget::ApplyQueue(int rq) {
  renderQueue = rq;
  const bool shared = WritesShared();
  for (const Ref<Renderer>& r : renderList)
    if (r) WriteQueue(*r, rq, shared);
}

// Every non-empty slot of the chosen kind.
void HierarchyParticleWidget::WriteQueue(Renderer& renderer, int rq, bool shared) {
  const size_t slots = renderer.materialCount();
  for (size_t i = 0; i < slots; ++i) {
    Ref<engine::Material> m = shared ? renderer.materialSlots()[i] : renderer.InstanceMaterial(i);
    if (m) m->SetRenderQueue(rq);
  }
}

}  // namespace Common::UITool
