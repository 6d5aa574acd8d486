// Init: find the panel, gather the renderers below the root (post-order, the root's own last, the
// subtrees of nested controllers left out), wrap every material in an effect widget (reusing the
// widgets already on the renderer's object), file the widgets in groups by their origin render queue,
// sort the groups and number their depths. The frame update then mirrors Depth and the stencil
// settings into the widgets whenever a public field changed.
#include "effects/ui/UIEffectController.h"

#include <algorithm>

#include "effects/ui/DepthList.h"
#include "effects/ui/UIParticle.h"
#include "effects/ui/UIParticle_ParticleSystem.h"
#include "effects/ui/UIParticle_Renderer.h"
#include "effects/ui/UIParticle_Skeleton.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleRenderer.h"
#include "engine/fx/RigRenderer.h"
#include "engine/io/Log.h"
#include "engine/io/Prefs.h"

namespace Common::UITool {

using engine::Ref;
using engine::Renderer;
using engine::SceneObject;

// Defined here because the group list owns its DepthList objects through unique_ptr, and deleting
// them needs the complete type from DepthList.h.
UIEffectController::UIEffectController() = default;
UIEffectController::~UIEffectController() = default;

void UIEffectController::Init() {
  // The flag turns true on the last line alone, so an early return leaves Init to be tried again
  // by the next OnUpdate or OnEnable.
  m_isInit = false;
  // True means that no panel was found.
  if (GetUIPanelFromParent()) return;
  GetAllRender();
  if (m_renderers.empty()) return;
  m_uiParticleList.clear();
  m_hasList = true;
  for (const Ref<Renderer>& r : m_renderers) {
    if (!r) continue;
    r->sortingOrder = m_uiPanel->sortingOrder;
    r->drawLayerName = m_uiPanel->drawLayerName;
    AttachUIParticle(r);
  }
  // The sort has to come before the numbering, because RefreshEffectDepth hands out depths by
  // position in the list.
  SortUiParticleListByRenderQueue();
  RefreshEffectDepth(Depth);
  m_isInit = true;
}

bool UIEffectController::GetUIPanelFromParent() {
  m_uiPanel = engine::Panel::FindFor(sceneObject());
  return !m_uiPanel;
}

// An empty gather counts as no renderers: the renderers of an earlier gather may be gone since.
void UIEffectController::GetAllRender() {
  std::vector<Ref<Renderer>> list;
  GetRenders(sceneObject(), list);
  if (Ref<Renderer> own = sceneObject().Find<Renderer>()) list.push_back(own);
  m_renderers = std::move(list);
}

void UIEffectController::GetRenders(SceneObject& trans, std::vector<Ref<Renderer>>& list) {
  for (size_t i = 0; i < trans.childCount(); ++i) {
    SceneObject& c = trans.child(i);
    // A nested controller takes its whole subtree out of the gather, since it handles those
    // renderers itself.
    if (c.Has<UIEffectController>()) continue;
    if (c.childCount() > 0) GetRenders(c, list);
    // A toolkit widget excludes just this object's own renderer; its children were already visited
    // by the call above.
    if (HasToolkitWidget(c)) continue;
    if (Ref<Renderer> r = c.Find<Renderer>()) list.push_back(r);
  }
}

// Any widget other than an effect widget, wherever it stands among the object's components.
bool UIEffectController::HasToolkitWidget(const SceneObject& object) {
  for (const Ref<engine::Widget>& widget : object.FindAll<engine::Widget>())
    if (!engine::RefCast<UIParticle_Base>(widget)) return true;
  return false;
}

namespace {

// The text must be exactly "True"; an unset entry counts as "False". It is read anew for each
// renderer that gets attached.
bool OriginMode() { return engine::Prefs::GetText("develop_particle_env", "False") == "True"; }

// Returns the W already on the object, restored so that its coming Init starts afresh, or attaches
// a new one. A repeated Init of the controller therefore does not pile up widgets on one object.
template <class W>
Ref<W> ReuseOrAdd(SceneObject& object) {
  if (Ref<W> w = object.Find<W>()) {
    w->Restore();
    return w;
  }
  return object.Attach<W>();
}

}  // namespace

void UIEffectController::AttachUIParticle(const Ref<Renderer>& render) {
  const bool originMode = OriginMode();
  SceneObject& object = render->sceneObject();
  std::vector<Ref<UIParticle_Base>> made;
  // The components on the object decide the kind, not the renderer passed in. A particle renderer
  // is preferred to a rig renderer, and each of these gets a single widget; an object with neither
  // gets one per material slot.
  if (Ref<engine::ParticleRenderer> p = object.Find<engine::ParticleRenderer>()) {
    Ref<UIParticle_ParticleSystem> w = ReuseOrAdd<UIParticle_ParticleSystem>(object);
    w->Init(p, originMode, 0);
    if (EnableStencilTest) w->EnableStencilTest(StencilValue, StencilComparison);
    made.push_back(w);
  } else if (Ref<engine::RigRenderer> s = object.Find<engine::RigRenderer>()) {
    Ref<UIParticle_Skeleton> w = ReuseOrAdd<UIParticle_Skeleton>(object);
    w->Init(s, originMode);
    if (EnableStencilTest) w->EnableStencilTest(StencilValue, StencilComparison);
    else w->DisableStencilTest();
    made.push_back(w);
  } else {
    AttachRendererSlots(render, originMode, made);
  }
  for (const Ref<UIParticle_Base>& w : made) {
    if (!w) {
      engine::Log::Error("UI Effect controller Error => UIParticle is null!");
      return;
    }
    File(w);
  }
}

// One widget per material slot. Surplus widgets are restored before they are destroyed, so their
// deferred destruction finds nothing left to write into a slot.
void UIEffectController::AttachRendererSlots(const Ref<Renderer>& render, bool originMode,
                                             std::vector<Ref<UIParticle_Base>>& made) {
  const size_t slots = render->materialCount();
  std::vector<Ref<UIParticle_Renderer>> existing = render->sceneObject().FindAll<UIParticle_Renderer>();
  // With 2 slots and 3 widgets, the widget at index 2 is restored and destroyed here, and those at
  // 0 and 1 are reused below.
  for (size_t i = slots; i < existing.size(); ++i) {
    existing[i]->Restore();
    engine::Destroy(existing[i]);
  }
  for (size_t i = 0; i < slots; ++i) {
    Ref<UIParticle_Renderer> w;
    if (i < existing.size()) {
      w = existing[i];
      w->Restore();
    } else {
      w = render->sceneObject().Attach<UIParticle_Renderer>();
    }
    // The index ties the widget to its slot, so widget i stands for material i of this renderer.
    w->Init(render, originMode, static_cast<int>(i));
    if (EnableStencilTest) w->EnableStencilTest(StencilValue, StencilComparison);
    made.push_back(w);
  }
}

// Adds the widget to the group with the same origin render queue, or opens a new group. Widgets
// with queues 3000, 3100 and 3000 end up in two groups, the first with two members. The depth
// given to a new group is provisional, as RefreshEffectDepth numbers all groups after the sort.
void UIEffectController::File(const Ref<UIParticle_Base>& widget) {
  for (auto& group : m_uiParticleList)
    if (group->GetOriginRenderQueue() == widget->OriginRenderQueue()) {
      group->Add(widget);
      return;
    }
  m_uiParticleList.push_back(std::make_unique<DepthList>(Depth, std::vector<Ref<UIParticle_Base>>{widget}));
}

void UIEffectController::SortUiParticleListByRenderQueue() {
  if (m_uiParticleList.empty()) {
    engine::Log::Error("列表小于0！");
    return;
  }
  // Ascending order gives the lowest queue the lowest depth: groups at 3100 and 2900 with Depth 5
  // end as 2900 at depth 5 and 3100 at depth 6.
  std::stable_sort(m_uiParticleList.begin(), m_uiParticleList.end(),
                   [](const auto& a, const auto& b) { return a->GetOriginRenderQueue() < b->GetOriginRenderQueue(); });
}

void UIEffectController::RefreshEffectDepth(int depth) {
  if (m_uiParticleList.empty()) return;
  int next = depth;
  // The index advances only past a group that is kept, because an erase moves the next group into
  // the same place. Depths stay consecutive: from 10, with the second of three groups empty, the
  // survivors get 10 and 11.
  for (size_t i = 0; i < m_uiParticleList.size();) {
    DepthList* group = m_uiParticleList[i].get();
    if (group && group->CheckParticleExits()) {
      group->SetDepth(next++);
      ++i;
      continue;
    }
    m_uiParticleList.erase(m_uiParticleList.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Records the depth that was applied, which OnUpdate compares with the public Depth. With an
  // empty list the early return skips this, so the comparison can succeed again on a later update.
  m_depth = depth;
}

// Calls back for each live member of each group. It does nothing until Init has found renderers,
// or after OnDestroy; destroyed members are passed over but stay in their group until the next
// RefreshEffectDepth.
template <class Call>
void UIEffectController::ForEachMember(Call call) {
  if (!m_hasList) return;
  for (auto& group : m_uiParticleList)
    for (const Ref<UIParticle_Base>& w : group->UIParticles())
      if (w) call(*w);
}

void UIEffectController::OnEnable() {
  if (!m_isInit) Init();
  Ref<UIParticle> legacy = sceneObject().Find<UIParticle>();
  // The older widget's depth is taken over only while Depth is still 0; any other value wins and
  // leaves that widget in place. If Init above has already numbered the groups from 0, a taken
  // depth of 7 differs from m_depth, so the next OnUpdate renumbers them from 7.
  if (!legacy || Depth != 0) return;
  Depth = legacy->depth();
  engine::Destroy(legacy);
}

void UIEffectController::OnUpdate() {
  // Init comes first, so that the depth and stencil steps below work on the widgets it has just
  // made.
  if (!m_isInit) Init();
  if (m_depth != Depth) RefreshEffectDepth(Depth);
  MirrorStencil();
}

// The switch writes the values mirrored so far; a new comparison and value follow in the same frame.
void UIEffectController::MirrorStencil() {
  if (EnableStencilTest != m_enableStencilTest) {
    m_enableStencilTest = EnableStencilTest;
    if (m_enableStencilTest) ForEachMember([this](UIParticle_Base& w) { w.EnableStencilTest(m_stencilValue, m_stencilComparison); });
    else ForEachMember([](UIParticle_Base& w) { w.DisableStencilTest(); });
  }
  if (StencilComparison != m_stencilComparison) {
    m_stencilComparison = StencilComparison;
    // While the test is off, a change is merely recorded, and the widgets receive it when the test
    // is switched on.
    if (m_enableStencilTest) ForEachMember([this](UIParticle_Base& w) { w.EnableStencilTest(m_stencilValue, m_stencilComparison); });
  }
  if (StencilValue != m_stencilValue) {
    m_stencilValue = StencilValue;
    if (m_enableStencilTest) ForEachMember([this](UIParticle_Base& w) { w.EnableStencilTest(m_stencilValue, m_stencilComparison); });
  }
}

void UIEffectController::ClearAllParticle() {
  for (auto& group : m_uiParticleList) {
    if (!group) continue;
    for (const Ref<UIParticle_Base>& w : group->UIParticles()) {
      if (!w) continue;
      // Restored before the destruction for the same reason as the surplus widgets in
      // AttachRendererSlots.
      w->Restore();
      engine::Destroy(w);
    }
  }
}

void UIEffectController::OnDestroy() {
  // This has to run before the group list is cleared, because the widgets are reached through the
  // groups.
  ClearAllParticle();
  m_renderers.clear();
  m_uiPanel = {};
  m_uiParticleList.clear();
  m_hasList = false;
}

namespace {
// Registers the four public settings that OnUpdate compares with its mirrored copies.
const bool registered = [] {
  engine::ComponentRegistry::Register<UIEffectController>("UIEffectController")
      .Field("Depth", &UIEffectController::Depth)
      .Field("EnableStencilTest", &UIEffectController::EnableStencilTest)
      .Field("StencilValue", &UIEffectController::StencilValue)
      .Field("StencilComparison", &UIEffectController::StencilComparison);
  return true;
}();
}  // namespace

}  // namespace Common::UITool
