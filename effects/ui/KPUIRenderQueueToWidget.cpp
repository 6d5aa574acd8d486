/*
 * Keeps renderers in step with a widget's draw call. Start-up gathers the renderers and looks for
 * a panel, and the frame update repeats both until one is found. From then on the work happens in
 * UpdateSortUI, which looks up the widget when it is unset and hands the chosen renderers to
 * SetRenerQueue.
 */
#include "effects/ui/KPUIRenderQueueToWidget.h"

#include <climits>
#include <cstdint>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/DrawCall.h"

namespace Common::UITool {

using engine::Ref;

// Fills both lists in step, so one index names a transform and its renderer; SetRenerQueue skips
// empty renderer entries.
void KPUIRenderQueueToWidget::Collect() {
  for (auto& t : sceneObject().FindAllInChildren<engine::Transform>()) {
    m_lisComponent.push_back(t);
    m_lisComponentRender.push_back(t->sceneObject().Find<engine::Renderer>());
  }
}

void KPUIRenderQueueToWidget::FindOwnPanel() { panel = sceneObject().Find<engine::Panel>(); }

// Relies on FindOwnPanel having run first: a panel on the object itself ends the climb before it
// begins.
void KPUIRenderQueueToWidget::FindPanelAboveAndRegister() {
  for (engine::SceneObject* o = sceneObject().parent(); !panel && o; o = o->parent()) panel = o->Find<engine::Panel>();
  if (panel) panel->addUISort(this);
}

void KPUIRenderQueueToWidget::OnStart() {
  FindOwnPanel();
  Collect();
  FindPanelAboveAndRegister();
  r = sceneObject().Find<engine::Renderer>();
  m_bGetParentWidget = false;
}

void KPUIRenderQueueToWidget::OnUpdate() {
  if (panel) return;
  // Collect only appends, so without clearing, each retry would add the whole hierarchy again.
  m_lisComponent.clear();
  m_lisComponentRender.clear();
  FindOwnPanel();
  Collect();
  FindPanelAboveAndRegister();
  m_bGetParentWidget = false;
}

// Every panel that holds this follower lets go of it, whatever `panel` names by now.
void KPUIRenderQueueToWidget::OnDestroy() { LeaveSortLists(); }

void KPUIRenderQueueToWidget::UpdateSortUI() {
  // A follower that never woke has no destruction handler; until its memory goes at the end of the
  // frame, a panel may still reach it.
  if (!IsAlive() || !sceneObject().activeSelf()) return;
  if (!widget) GetParentWidget();
  if (!IsInfectChildren) {
    SetRenerQueue(r.get());
    return;
  }
  const size_t count = m_lisComponent.size();
  for (size_t i = 0; i < count && i < m_lisComponentRender.size(); ++i) SetRenerQueue(m_lisComponentRender[i].get());
}

// Climbs from the object itself, passing over a widget without a draw call while there are parents
// left. The flag is set whatever the outcome, so a fruitless search is not repeated until OnUpdate
// clears the flag on a panel retry.
void KPUIRenderQueueToWidget::GetParentWidget() {
  if (widget || m_bGetParentWidget) return;
  for (engine::SceneObject* o = &sceneObject(); o; o = o->parent()) {
    widget = o->Find<engine::Widget>();
    if (widget && widget->drawCall()) break;
  }
  m_bGetParentWidget = true;
}

void KPUIRenderQueueToWidget::SetRenerQueue(engine::Renderer* rend) {
  if (!widget || !widget->drawCall() || !rend) return;
  // Summed wide: an offset from a template must not overflow the queue.
  const int64_t sum = int64_t{widget->drawCall()->renderQueue()} + rendererQOffset;
  // A draw call queue of 3005 with offset 3000 gives 6005; with offset -3005 the sum is 0, and the
  // material keeps its present queue.
  if (sum <= 0 || sum > INT_MAX) return;
  const int q = static_cast<int>(sum);
  if (!IsChangeShareMaterial) {
    if (Ref<engine::Material> m = rend->material()) m->SetRenderQueue(q);
    return;
  }
  if (Ref<engine::Material> m = rend->slotMaterial()) m->SetRenderQueue(q);
}

static const bool registered = [] {
  engine::ComponentRegistry::Register<KPUIRenderQueueToWidget>("KPUIRenderQueueToWidget")
      .Field("widget", &KPUIRenderQueueToWidget::widget)
      .Field("rendererQOffset", &KPUIRenderQueueToWidget::rendererQOffset)
      .Field("runOnlyOnce", &KPUIRenderQueueToWidget::runOnlyOnce)
      .Field("IsChangeShareMaterial", &KPUIRenderQueueToWidget::IsChangeShareMaterial)
      .Field("IsInfectChildren", &KPUIRenderQueueToWidget::IsInfectChildren)
      .Field("needFind", &KPUIRenderQueueToWidget::needFind)
      .Field("panel", &KPUIRenderQueueToWidget::panel);
  return true;
}();

}  // namespace Common::UITool
