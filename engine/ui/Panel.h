#pragma once
// A panel of the UI toolkit: it collects the enabled widgets on its object and below, batches them
// into draw calls and gives the draw calls their render queues, once per frame in the late update.
//
// Batching rule (Rebuild, when something changed): the panel's enabled widgets that have a material,
// sorted by depth (equal depths keep the order in which the widgets joined); neighbours with the
// identical material share one draw call; each widget is assigned its draw call (widgets without
// material get none); draw calls no longer needed are released.
// Every update then assigns every draw call's render queue in list order: the starting render queue
// plus the position in the list (0 for the first; a sum past the largest queue stays at it), or the
// starting queue itself for all in explicit mode; and it ends by raising
// onDrawCallChange(startRenderQ, drawCalls).
//
// Panels are updated together in panel depth order. In automatic mode a panel starts where the
// panels before it ended (the first at 3000) and its starting render queue is set to that value.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/ui/DrawCall.h"
#include "engine/ui/RenderQueueFollower.h"
#include "engine/ui/Widget.h"

namespace engine {

class Panel final : public Component {
  ENGINE_TYPE(Panel, Component)

 public:
  enum class RenderQueueMode { Automatic = 0, StartAt = 1, Explicit = 2 };
  using DrawCallChange = std::function<void(int startRenderQ, const std::vector<Ref<DrawCall>>& drawCalls)>;
  static constexpr int kFirstRenderQueue = 3000;

  int depth = 0;
  int sortingOrder = 0;
  std::string drawLayerName = "Default";
  int startingRenderQueue = kFirstRenderQueue;
  RenderQueueMode renderQueueMode = RenderQueueMode::Automatic;
  // For the game's logic module; the toolkit does not read it.
  int offsetRenderQ = 20;
  // Raised at the end of every draw-call update.
  DrawCallChange onDrawCallChange;
  // When set, the panel makes its draw calls through it instead of the pool.
  DrawCall::CreateDrawCall onCreateDrawCall;

  const std::vector<Ref<DrawCall>>& drawCalls() const { return drawCalls_; }
  const std::vector<Ref<Widget>>& widgets() const { return widgets_; }

  // The sort list of render-queue followers: add keeps one entry per follower, remove takes the first
  // occurrence, update calls every follower that was in the list when it began, in order.
  void addUISort(RenderQueueFollower* uiSort);
  void removeUISort(RenderQueueFollower* uiSort);
  void updateUISort();
  const std::vector<RenderQueueFollower*>& sortList() const { return container; }

  // The widgets' order or geometry changed: the next update rebuilds the draw calls.
  void MarkDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }

  // The panel on the object or its nearest ancestor that has one.
  static Ref<Panel> FindFor(const SceneObject& object);
  // One late-update pass over every enabled panel (the frame loop runs it once per frame).
  static void UpdateAll();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnLateUpdate() override;

 private:
  friend class Widget;
  struct Batched {
    Widget* widget;
    const Material* material;  // kept alive by held_ while the rebuild runs
    int depth;
    unsigned order;
  };
  struct Group {
    Ref<Material> material;
    size_t begin;
    size_t end;
    Ref<DrawCall> dc;
  };

  void AddWidget(Widget& widget);
  void RemoveWidget(Widget& widget);
  void AdoptWidgetsBelow();
  void Update(int start);
  void Rebuild(int start);
  void CollectBatched();
  void MatchDrawCalls(int start);
  Ref<DrawCall> CreateDrawCall(const Ref<Material>& material, int start);
  void FillDrawCall(const Group& group);
  Vector3 PositionInPanel(const Widget& widget) const;
  void AssignDrawCalls();
  void UpdateDrawCalls(int start);
  void ReleaseDrawCalls();
  size_t QueueSpan() const;

  std::vector<RenderQueueFollower*> container;
  std::vector<Ref<Widget>> widgets_;
  std::vector<Ref<DrawCall>> drawCalls_;
  bool dirty_ = true;
  // Rebuild scratch, kept so a rebuild reuses its buffers.
  std::vector<Batched> batched_;
  std::vector<Widget*> unbatched_;
  std::vector<Ref<Material>> held_;
  std::vector<Group> groups_;
  std::vector<Ref<DrawCall>> previous_;
  std::vector<char> previousUsed_;
};

}  // namespace engine
