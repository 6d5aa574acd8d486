/*
 * Drives the render queue and sorting order of ordinary renderers from one widget. Init gathers
 * the renderers into renderList and installs the draw call handler; ApplyQueue then walks that
 * list for a given queue, setting sorting orders and passing each renderer to WriteQueue. A widget
 * whose object has a RigAnimation passes on the queue but leaves sorting orders alone.
 */
#include "effects/ui/UIParticle.h"

#include <stdexcept>
#include <string>

#include "effects/ui/UIParticleSortOrder.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/RigAnimation.h"
#include "engine/io/Log.h"
#include "engine/ui/Panel.h"
#include "engine/ui/WidgetFields.h"

namespace Common::UITool {

using engine::Ref;
using engine::Renderer;

Ref<UIParticle> UIParticle::Begin(engine::SceneObject& obj, bool isShareMaterial) {
  Ref<UIParticle> widget = obj.Find<UIParticle>();
  if (!widget) widget = obj.Attach<UIParticle>();
  widget->isShareMaterial = isShareMaterial;
  return widget;
}

void UIParticle::SetMainTexture(Ref<engine::Texture>) {
  throw std::logic_error(std::string(GetType().name) + " has no mainTexture setter");
}

void UIParticle::Init() {
  engine::SceneObject& own = sceneObject();
  bIsSkeleton = own.Has<engine::RigAnimation>();
  mBDirty = false;
  renderList.clear();
  // This widget's own object is exempt from the skip below, since it carries a UIParticle itself.
  // The test looks at the renderer's object alone, not at the objects between it and this one.
  for (Ref<Renderer>& r : own.FindAllInChildren<Renderer>()) {
    engine::SceneObject& holder = r->sceneObject();
    if (&holder != &own && holder.Has<UIParticle>()) continue;  // that widget handles it
    renderList.push_back(std::move(r));
  }
  InstallDrawCallHandler();
  MarkChanged();
}

int UIParticle::GetParentUIPanelSortOrder() {
  // The walk starts at the parent, so a panel on this same object is not considered; without any
  // panel above, the order falls back to 0.
  for (engine::SceneObject* o = sceneObject().parent(); o; o = o->parent())
    if (Ref<engine::Panel> panel = o->Find<engine::Panel>()) return panel->sortingOrder;
  engine::Log::Error("UIParticle Can Not Find UIPanel");
  return 0;
}

void UIParticle::ApplyQueue(int rq) {
  // Looked up again on each call, so a changed panel order or a new parent takes effect with the
  // next queue.
  if (!bIsSkeleton) sortingOrder = GetParentUIPanelSortOrder();
  renderQueue = rq;
  const bool shared = WritesShared();
  for (const Ref<Renderer>& r : renderList) {
    // The list dates from Init, so an entry may be empty by now.
    if (!r) continue;
    if (!bIsSkeleton) {
      Ref<UIParticleSortOrder> rule = r->sceneObject().Find<UIParticleSortOrder>();
      if (!rule || rule->autoChangeSortOrder) r->sortingOrder = sortingOrder;
    }
    WriteQueue(*r, rq, shared);
  }
}

// Only the main material is written.
void UIParticle::WriteQueue(Renderer& renderer, int rq, bool shared) {
  Ref<engine::Material> m = shared ? renderer.slotMaterial() : renderer.material();
  if (m) m->SetRenderQueue(rq);
}

struct UIParticleFields {
  static bool Register() {
    auto r = engine::ComponentRegistry::Register<UIParticle>("UIParticle");
    engine::WidgetFields::Add(r);
    r.Field("isShareMaterial", &UIParticle::isShareMaterial);
    return true;
  }
};
static const bool registered = UIParticleFields::Register();

}  // namespace Common::UITool
