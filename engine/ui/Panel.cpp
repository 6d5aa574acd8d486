/*
 * Batches the widgets under each panel into draw calls and gives every draw call its place in the
 * render order. The first panel to get its late update in a frame runs one pass over the enabled
 * panels, lowest depth first, handing the next free queue from panel to panel. Within the pass a
 * panel updates its widgets, regroups them by material only when marked dirty, then refreshes
 * placement and queues of its draw calls. Widgets and followers are linked both ways with their
 * panel, so joining and leaving must go through the panel's methods.
 */
#include "engine/ui/Panel.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/player/Time.h"

namespace engine {
namespace {
struct Panels {
  std::vector<Panel*> enabled;
  std::vector<Panel*> pass;  // the enabled panels of the running pass, in depth order
  long long lastFrame = -1;
};
Panels& P() {
  static Panels panels;
  return panels;
}
// The queue `offset` places after `start`; past the largest queue it stays there instead of
// wrapping round into negative queues.
int QueueAfter(int start, size_t offset) {
  // Summed in 64 bits because the int sum could overflow: start 2147483646 with offset 5 gives
  // 2147483647.
  const int64_t queue = int64_t{start} + static_cast<int64_t>(offset);
  return static_cast<int>(std::min<int64_t>(queue, std::numeric_limits<int>::max()));
}
// Stable and allocation-free; there are few panels.
void SortByDepth(std::vector<Panel*>& panels) {
  // Insertion sort; the strict comparison leaves panels of equal depth in the order they were
  // enabled.
  for (size_t i = 1; i < panels.size(); ++i)
    for (size_t j = i; j > 0 && panels[j - 1]->depth > panels[j]->depth; --j) std::swap(panels[j - 1], panels[j]);
}
}  // namespace

Ref<Panel> Panel::FindFor(const SceneObject& object) { return object.FindInParents<Panel>(); }

void Panel::UpdateAll() {
  auto& panels = P();
  // A copy, because panels enabled or disabled by callbacks during the pass change the enabled
  // list.
  panels.pass = panels.enabled;
  SortByDepth(panels.pass);
  int running = kFirstRenderQueue;
  for (Panel* panel : panels.pass) {
    if (!panel->IsAlive() || !panel->IsActiveAndEnabled()) continue;
    const bool automatic = panel->renderQueueMode == RenderQueueMode::Automatic;
    if (automatic) panel->startingRenderQueue = running;
    const int start = panel->startingRenderQueue;
    panel->Update(start);
    // Read after the update, so the span counts the rebuilt draw calls. A start of 3000 with three
    // draw calls sends the next automatic panel to 3003; a panel without draw calls uses up no
    // queue.
    running = QueueAfter(start, panel->QueueSpan());
  }
}

size_t Panel::QueueSpan() const {
  // All draw calls of an explicit panel share one queue, so it takes one place however many it
  // has.
  if (renderQueueMode == RenderQueueMode::Explicit) return 1;
  return drawCalls_.size();
}

void Panel::OnLateUpdate() {
  auto& panels = P();
  if (panels.lastFrame == Time::frameCount()) return;
  panels.lastFrame = Time::frameCount();
  UpdateAll();
}

void Panel::OnEnable() {
  P().enabled.push_back(this);
  dirty_ = true;
  AdoptWidgetsBelow();
}

void Panel::OnDisable() {
  auto& panels = P();
  std::erase(panels.enabled, this);
  // Forgets the frame once no panel is left, so a panel enabled later can start a pass even if the
  // frame number is the same.
  if (panels.enabled.empty()) panels.lastFrame = -1;
  ReleaseDrawCalls();
}

void Panel::OnDestroy() {
  auto widgets = std::move(widgets_);
  widgets_.clear();
  for (auto& w : widgets) {
    if (!w) continue;
    w->mPanel.reset();
    w->SetDrawCall({});
  }
  while (!container.empty()) removeUISort(container.back());
}

void Panel::AdoptWidgetsBelow() {
  for (auto& w : sceneObject().FindAllInChildren<Widget>()) {
    if (!w->IsActiveAndEnabled() || w->mPanel == this) continue;
    // A widget belongs to its nearest panel, so those under a nested panel are left to that one.
    if (FindFor(w->sceneObject()) != this) continue;
    if (Panel* previous = w->mPanel.get()) previous->RemoveWidget(*w);
    AddWidget(*w);
  }
}

void Panel::AddWidget(Widget& widget) {
  // Set before the duplicate test, so a widget already listed still gets its link back, without
  // forcing a rebuild.
  widget.mPanel = Ref<Panel>(this);
  for (auto& w : widgets_)
    if (w.get() == &widget) return;
  widgets_.push_back(Ref<Widget>(&widget));
  dirty_ = true;
}

void Panel::RemoveWidget(Widget& widget) {
  std::erase_if(widgets_, [&](const Ref<Widget>& w) { return w.get() == &widget || w == nullptr; });
  if (widget.mPanel == this) widget.mPanel.reset();
  dirty_ = true;
  widget.SetDrawCall({});
}

// Each entry is linked both ways: the follower knows the panel holds it and leaves on its way out.
void Panel::addUISort(RenderQueueFollower* uiSort) {
  if (!uiSort || std::find(container.begin(), container.end(), uiSort) != container.end()) return;
  container.push_back(uiSort);
  std::erase_if(uiSort->sortLists_, [](const Ref<Panel>& p) { return p == nullptr; });
  uiSort->sortLists_.push_back(Ref<Panel>(this));
}

void Panel::removeUISort(RenderQueueFollower* uiSort) {
  auto it = std::find(container.begin(), container.end(), uiSort);
  if (it == container.end()) return;
  container.erase(it);
  std::erase_if(uiSort->sortLists_, [this](const Ref<Panel>& p) { return p == nullptr || p == this; });
}

void Panel::updateUISort() {
  const size_t count = container.size();
  // Followers added by a callback wait for the next call; the second test stops the loop in time
  // if the list shrinks.
  for (size_t i = 0; i < count && i < container.size(); ++i) container[i]->UpdateSortUI();
}

void Panel::Update(int start) {
  // Indexed, with the size read anew each step, because a widget's update may add or remove
  // widgets. An empty entry marks the panel dirty so that the rebuild drops it.
  for (size_t i = 0; i < widgets_.size(); ++i) {
    Widget* w = widgets_[i].get();
    if (!w) {
      dirty_ = true;
      continue;
    }
    w->OnWidgetUpdate();
  }
  if (dirty_) Rebuild(start);
  UpdateDrawCalls(start);
}

void Panel::Rebuild(int start) {
  // Cleared first, so a change made by a callback during the rebuild is kept for the next pass.
  dirty_ = false;
  std::erase_if(widgets_, [](const Ref<Widget>& w) { return w == nullptr; });
  CollectBatched();
  MatchDrawCalls(start);
  for (auto& group : groups_)
    if (group.dc) FillDrawCall(group);
  AssignDrawCalls();
}

void Panel::CollectBatched() {
  batched_.clear();
  unbatched_.clear();
  held_.clear();
  for (size_t i = 0; i < widgets_.size(); ++i) {
    Widget* w = widgets_[i].get();
    Ref<Material> material = w->material();
    if (!material) {
      unbatched_.push_back(w);
      continue;
    }
    batched_.push_back({w, material.get(), w->depth(), static_cast<unsigned>(i)});
    // The batch entries hold bare material pointers; these references keep the materials alive
    // until the draw calls are assigned.
    held_.push_back(std::move(material));
  }
  // The list index breaks depth ties, since std::sort alone does not keep equal elements in order.
  std::sort(batched_.begin(), batched_.end(), [](const Batched& a, const Batched& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
  });
  groups_.clear();
  for (size_t i = 0; i < batched_.size(); ++i) {
    // Only neighbours in depth order merge, so nothing is drawn out of turn: materials A, A, B, A
    // make three groups, covering entries 0-1, 2 and 3.
    if (!groups_.empty() && groups_.back().material.get() == batched_[i].material) {
      groups_.back().end = i + 1;
      continue;
    }
    groups_.push_back({Ref<Material>(const_cast<Material*>(batched_[i].material)), i, i + 1, {}});
  }
}

// Each group keeps the first free draw call that already draws its material, so a change elsewhere
// in the panel leaves a widget's draw call (and whatever hooked it) alone. Draw calls nobody keeps are
// released before new ones are taken.
void Panel::MatchDrawCalls(int start) {
  previous_.clear();
  previous_.swap(drawCalls_);
  previousUsed_.assign(previous_.size(), 0);
  for (auto& group : groups_) {
    for (size_t j = 0; j < previous_.size(); ++j) {
      // The used mark keeps two groups of the same material, as in A, B, A, from claiming one draw
      // call.
      if (previousUsed_[j] || !previous_[j] || previous_[j]->baseMaterial() != group.material) continue;
      group.dc = previous_[j];
      previousUsed_[j] = 1;
      break;
    }
  }
  for (size_t j = 0; j < previous_.size(); ++j)
    if (!previousUsed_[j]) DrawCall::Release(previous_[j]);
  previous_.clear();
  for (auto& group : groups_) {
    if (!group.dc) group.dc = CreateDrawCall(group.material, start);
    // Pushed in group order, because the index in this list later decides the queue.
    if (group.dc) drawCalls_.push_back(group.dc);
  }
}

Ref<DrawCall> Panel::CreateDrawCall(const Ref<Material>& material, int start) {
  Ref<DrawCall> dc;
  if (onCreateDrawCall) {
    dc = onCreateDrawCall(material, *this);
    // Marks the draw call as made by the callback, so that releasing it destroys it instead of
    // pooling it.
    if (dc) dc->onCreateDrawCall = onCreateDrawCall;
  } else {
    dc = DrawCall::Take("DrawCall " + material->name());
  }
  if (!dc) return {};
  dc->SetPanel(this);
  // Provisional; the same pass sets the final queue from the draw call's index.
  dc->SetRenderQueue(start);
  return dc;
}

void Panel::FillDrawCall(const Group& group) {
  DrawCall& dc = *group.dc;
  dc.SetBaseMaterial(group.material);
  dc.ClearGeometry();
  for (size_t k = group.begin; k < group.end; ++k) {
    Widget* w = batched_[k].widget;
    // Geometry is appended to that of earlier widgets, so only vertices from here on get this
    // widget's offset.
    const size_t first = dc.vertices.size();
    w->FillGeometry(dc.vertices, dc.uvs, dc.colors);
    const Vector3 offset = PositionInPanel(*w);
    for (size_t v = first; v < dc.vertices.size(); ++v) dc.vertices[v] = dc.vertices[v] + offset;
  }
}

// The widget's place in the panel's own space, from the local placements between the two.
Vector3 Panel::PositionInPanel(const Widget& widget) const {
  const SceneObject* panelObject = &sceneObject();
  const SceneObject* at = &widget.sceneObject();
  Vector3 p = at == panelObject ? Vector3{} : at->transform().localPosition;
  for (at = at->parent(); at && at != panelObject; at = at->parent()) {
    const Transform& t = at->transform();
    // Climbs one parent at a time, applying scale, rotation, then position. A widget at x 10 under
    // an unrotated parent at x 5 with scale 2 ends at 5 + 2 * 10 = 25. The panel's own placement
    // is left out, as the draw call's object carries it.
    p = t.localPosition + t.localRotation.Rotate(p.Scaled(t.localScale));
  }
  return p;
}

void Panel::AssignDrawCalls() {
  for (auto& group : groups_)
    for (size_t k = group.begin; k < group.end; ++k) {
      Widget* w = batched_[k].widget;
      if (w->IsAlive()) w->SetDrawCall(group.dc);
    }
  for (Widget* w : unbatched_)
    if (w->IsAlive()) w->SetDrawCall({});
  for (auto& group : groups_) {
    // The group entries outlive the rebuild, so their references are dropped here to keep no
    // material or draw call alive through them.
    group.material.reset();
    group.dc.reset();
  }
  held_.clear();
}

void Panel::UpdateDrawCalls(int start) {
  const Transform& t = transform();
  const Vector3 position = t.position();
  const Quaternion rotation = t.rotation();
  const Vector3 scale = t.lossyScale();
  const bool explicitQueue = renderQueueMode == RenderQueueMode::Explicit;
  for (size_t i = 0; i < drawCalls_.size(); ++i) {
    DrawCall* dc = drawCalls_[i].get();
    if (!dc) {
      dirty_ = true;
      continue;
    }
    Transform& dt = dc->transform();
    // Takes the panel's world placement on every pass, so moving the panel needs no rebuild of the
    // geometry.
    dt.localPosition = position;
    dt.localRotation = rotation;
    dt.localScale = scale;
    dc->SetRenderQueue(explicitQueue ? start : QueueAfter(start, i));
    if (MeshRenderer* renderer = dc->meshRenderer().get()) {
      renderer->sortingOrder = sortingOrder;
      if (renderer->drawLayerName != drawLayerName) renderer->drawLayerName = drawLayerName;
    }
  }
  // Runs on every pass, whether or not the draw calls changed.
  if (onDrawCallChange) onDrawCallChange(start, drawCalls_);
}

void Panel::ReleaseDrawCalls() {
  // Moved out first, because a release runs callbacks that could reach this panel's list.
  auto calls = std::move(drawCalls_);
  drawCalls_.clear();
  for (auto& dc : calls) DrawCall::Release(dc);
  for (size_t i = 0; i < widgets_.size(); ++i)
    if (Widget* w = widgets_[i].get()) w->SetDrawCall({});
  // The widgets stay listed, so enabling the panel again rebuilds their draw calls.
  dirty_ = true;
}

}  // namespace engine

namespace engine {

// The variable exists so that its initializer registers both types during static initialization.
static const bool registered = [] {
  ComponentRegistry::Register<Panel>("Panel")
      .Field("depth", &Panel::depth)
      .Field("sortingOrder", &Panel::sortingOrder)
      .Field("drawLayerName", &Panel::drawLayerName)
      .Field("startingRenderQueue", &Panel::startingRenderQueue)
      .Field("renderQueueMode", &Panel::renderQueueMode)
      .Field("offsetRenderQ", &Panel::offsetRenderQ);
  ComponentRegistry::Register<DrawCall>("DrawCall");
  return true;
}();

}  // namespace engine
