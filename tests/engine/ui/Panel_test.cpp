/*
 * Checks how a panel turns its widgets into draw calls: widgets are taken in depth order,
 * neighbours with the same material are merged, and each draw call gets a render queue number. The
 * work happens in Step, so a test changes widgets or panel settings, steps, and then reads
 * drawCalls(). Listeners on the draw calls and the panel record what was announced and in what
 * order. Further tests cover several panels sharing the queue range, geometry, release and
 * pooling, and the list of followers a panel updates.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/DrawCall.h"

using namespace engine;

namespace {

class PanelTest : public ui_test::UiFixture {
 protected:
  std::vector<std::string> DrawCallMaterials() const {
    std::vector<std::string> out;
    for (auto& dc : panel->drawCalls()) out.push_back(dc->baseMaterial()->name());
    return out;
  }
  std::vector<int> Queues() const {
    std::vector<int> out;
    for (auto& dc : panel->drawCalls()) out.push_back(dc->renderQueue());
    return out;
  }
};

// Writes its id on each call, which makes the order of followers visible. The vector is borrowed,
// so the tests declare it before the followers.
class Follower : public RenderQueueFollower {
 public:
  explicit Follower(std::vector<int>* calls, int id) : calls_(calls), id_(id) {}
  void UpdateSortUI() override { calls_->push_back(id_); }

 private:
  std::vector<int>* calls_;
  int id_;
};

TEST_F(PanelTest, WidgetsAreBatchedInDepthOrderAndNeighboursWithOneMaterialShareADrawCall) {
  auto c = AddWidget("c", 3, "a");
  auto a = AddWidget("a", 1, "a");
  auto b = AddWidget("b", 2, "b");
  auto d = AddWidget("d", 4, "b");
  auto e = AddWidget("e", 4, "b");  // equal depth: after d, the order of joining
  auto none = AddWidget("none", 0, "");
  Step();

  // c shares its material with the widget at depth 1, but b lies between them; joining the two
  // would break the depth order, so they stay apart. d and e are neighbours and share one.
  EXPECT_EQ(DrawCallMaterials(), (std::vector<std::string>{"a", "b", "a", "b"}));
  auto& dcs = panel->drawCalls();
  EXPECT_EQ(a->drawCall(), dcs[0]);
  EXPECT_EQ(b->drawCall(), dcs[1]);
  EXPECT_EQ(c->drawCall(), dcs[2]);
  EXPECT_EQ(d->drawCall(), dcs[3]);
  EXPECT_EQ(e->drawCall(), dcs[3]);
  EXPECT_TRUE(none->drawCall() == nullptr);
  EXPECT_EQ(dcs[3]->vertices.size(), 8u);  // two quads
  EXPECT_EQ(Queues(), (std::vector<int>{3000, 3001, 3002, 3003}));
}

TEST_F(PanelTest, ADepthChangeMovesAWidgetBetweenDrawCallsAndReleasesTheUnusedOne) {
  auto a = AddWidget("a", 1, "a");
  auto b = AddWidget("b", 2, "b");
  auto c = AddWidget("c", 3, "a");
  Step();
  ASSERT_EQ(panel->drawCalls().size(), 3u);
  // Held as Refs so that the same objects can be recognised after the rebuild, and the released
  // one can still be looked at.
  Ref<DrawCall> first = panel->drawCalls()[0];
  Ref<DrawCall> second = panel->drawCalls()[1];
  Ref<DrawCall> third = panel->drawCalls()[2];
  std::vector<std::string> events;
  c->onDrawCallChanged = [&](const Ref<DrawCall>& dc) { events.push_back(dc == first ? "first" : "other"); };
  int released = 0;
  third->onRenderQueueDes = [&] { ++released; };

  // Depth 0 puts c next to a, which gives the order c, a, b and two runs of one material. The
  // third draw call has no widget left and goes.
  c->SetDepth(0);
  Step();

  EXPECT_EQ(DrawCallMaterials(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(panel->drawCalls()[0], first);  // kept by its material
  EXPECT_EQ(panel->drawCalls()[1], second);
  EXPECT_EQ(c->drawCall(), first);
  EXPECT_EQ(a->drawCall(), first);
  EXPECT_EQ(events, std::vector<std::string>{"first"});
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(third->sceneObject().activeSelf());  // back in the pool
  EXPECT_EQ(Queues(), (std::vector<int>{3000, 3001}));
  c->onDrawCallChanged = nullptr;  // the teardown takes the widget out of its draw call
}

TEST_F(PanelTest, EveryUpdateAssignsEveryQueueAndEndsWithTheChangeEvent) {
  AddWidget("a", 1, "a");
  AddWidget("b", 2, "b");
  Step();
  std::vector<int> heard;
  for (auto& dc : panel->drawCalls()) dc->onRenderQueueChanged = [&heard](int rq) { heard.push_back(rq); };
  std::vector<std::string> events;
  // The event notes how many queues were heard before it: 2 and then 4 shows that it comes after
  // both assignments of its update.
  panel->onDrawCallChange = [&](int start, const std::vector<Ref<DrawCall>>& dcs) {
    events.push_back(std::to_string(start) + ":" + std::to_string(dcs.size()) + " after " +
                     std::to_string(heard.size()) + " queues");
  };
  Step();
  Step();  // nothing changed: the listeners hear their queues again
  EXPECT_EQ(heard, (std::vector<int>{3000, 3001, 3000, 3001}));
  EXPECT_EQ(events, (std::vector<std::string>{"3000:2 after 2 queues", "3000:2 after 4 queues"}));
}

TEST_F(PanelTest, QueueModesNumberTheDrawCalls) {
  struct Case {
    Panel::RenderQueueMode mode;
    int start;
    std::vector<int> queues;
  };
  const Case cases[] = {
      {Panel::RenderQueueMode::Automatic, 4000, {3000, 3001, 3002}},  // automatic starts at 3000
      {Panel::RenderQueueMode::StartAt, 4000, {4000, 4001, 4002}},
      {Panel::RenderQueueMode::Explicit, 4000, {4000, 4000, 4000}},
  };
  AddWidget("a", 1, "a");
  AddWidget("b", 2, "b");
  AddWidget("c", 3, "c");
  for (const Case& c : cases) {
    panel->renderQueueMode = c.mode;
    panel->startingRenderQueue = c.start;
    std::vector<int> heard;
    Step();
    // Attached after the first step, which makes the draw calls and applies the mode, so heard
    // holds just the second step's numbers.
    for (auto& dc : panel->drawCalls()) dc->onRenderQueueChanged = [&heard](int rq) { heard.push_back(rq); };
    Step();
    EXPECT_EQ(Queues(), c.queues) << static_cast<int>(c.mode);
    EXPECT_EQ(heard, c.queues) << static_cast<int>(c.mode);
    // heard ends with this turn of the loop, while the draw calls live on into the next one and
    // would call a listener with a dead reference.
    for (auto& dc : panel->drawCalls()) dc->onRenderQueueChanged = nullptr;
  }
}

TEST_F(PanelTest, AutomaticPanelsFollowEachOtherByPanelDepth) {
  AddWidget("a", 1, "a");
  AddWidget("b", 2, "b");
  auto upperRoot = SceneObject::Create("upper");
  auto upper = upperRoot->Attach<Panel>();
  // The upper panel is made before the explicit one but has the larger depth, which shows that
  // panels are numbered by depth and not by creation.
  upper->depth = 5;
  auto explicitRoot = SceneObject::Create("explicit");
  auto fixed = explicitRoot->Attach<Panel>();
  fixed->depth = 2;
  fixed->renderQueueMode = Panel::RenderQueueMode::Explicit;
  fixed->startingRenderQueue = 3100;
  for (auto* parent : {upperRoot.get(), explicitRoot.get()})
    SceneObject::Create("w", *parent)->Attach<Widget>()->SetMaterial(Mat("c"));
  Step();
  EXPECT_EQ(Queues(), (std::vector<int>{3000, 3001}));
  EXPECT_EQ(fixed->drawCalls()[0]->renderQueue(), 3100);
  EXPECT_EQ(upper->startingRenderQueue, 3101);  // after the explicit panel's one queue
  EXPECT_EQ(upper->drawCalls()[0]->renderQueue(), 3101);
}

TEST_F(PanelTest, QueuesNearTheLargestStayAtItInsteadOfWrappingRound) {
  constexpr int kMax = std::numeric_limits<int>::max();
  AddWidget("a", 1, "a");
  AddWidget("b", 2, "b");
  AddWidget("c", 3, "c");
  panel->renderQueueMode = Panel::RenderQueueMode::StartAt;
  // Room for two queues: the third widget's would be kMax + 1, an int overflow, so it stays at
  // kMax. The next panel's start is held there too.
  panel->startingRenderQueue = kMax - 1;
  auto nextRoot = SceneObject::Create("next");
  auto next = nextRoot->Attach<Panel>();
  next->depth = 1;  // automatic, so it starts where the first panel ended
  SceneObject::Create("w", *nextRoot)->Attach<Widget>()->SetMaterial(Mat("d"));
  Step();
  EXPECT_EQ(Queues(), (std::vector<int>{kMax - 1, kMax, kMax}));
  EXPECT_EQ(next->startingRenderQueue, kMax);
  EXPECT_EQ(next->drawCalls().at(0)->renderQueue(), kMax);
}

TEST_F(PanelTest, DrawCallsFollowThePanelsSortingOrderLayerAndPlacement) {
  AddWidget("a", 1, "a");
  panel->sortingOrder = 12;
  panel->drawLayerName = "UI";
  root->transform().localPosition = {5, 6, 7};
  Step();
  Ref<DrawCall> dc = panel->drawCalls().at(0);
  EXPECT_EQ(dc->meshRenderer()->sortingOrder, 12);
  EXPECT_EQ(dc->meshRenderer()->drawLayerName, "UI");
  EXPECT_EQ(dc->transform().position(), (Vector3{5, 6, 7}));
  EXPECT_EQ(dc->panel(), panel.get());
}

TEST_F(PanelTest, GeometryIsPlacedInThePanelsSpace) {
  root->transform().localPosition = {1000, 1000, 0};  // the panel's own placement is the draw call's
  auto group = SceneObject::Create("group", *root);
  group->transform().localPosition = {5, 0, 0};
  group->transform().localScale = {2, 2, 1};
  auto w = AddWidget("w", 0, "a", group.get());
  // The group puts the widget's centre at x = 5 + 2 * 10 = 25 and y = 2 * 3 = 6. With a 4 by 2
  // quad the corners lie 2 and 1 away: (23, 5) and (27, 7).
  w->transform().localPosition = {10, 3, 0};
  w->SetWidth(4);
  w->SetHeight(2);
  Step();
  const auto& v = panel->drawCalls().at(0)->vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], (Vector3{23, 5, 0}));  // 5 + 2 * 10 - 2, 2 * 3 - 1
  EXPECT_EQ(v[2], (Vector3{27, 7, 0}));
  EXPECT_EQ(panel->drawCalls()[0]->uvs.size(), 4u);
  EXPECT_EQ(panel->drawCalls()[0]->colors.size(), 4u);
}

TEST_F(PanelTest, DisableReleasesTheDrawCallsAndEnableRebuildsThem) {
  auto a = AddWidget("a", 1, "a");
  Step();
  Ref<DrawCall> dc = panel->drawCalls().at(0);
  int released = 0;
  dc->onRenderQueueDes = [&] { ++released; };
  // Takes effect at once, without a step. The release is announced a single time, so a listener
  // can drop what it tied to the draw call.
  panel->SetEnabled(false);
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(panel->drawCalls().empty());
  EXPECT_TRUE(a->drawCall() == nullptr);
  EXPECT_EQ(a->panel(), panel);  // the widget stays with its panel
  panel->SetEnabled(true);
  Step();
  ASSERT_EQ(panel->drawCalls().size(), 1u);
  EXPECT_EQ(a->drawCall(), panel->drawCalls()[0]);
}

TEST_F(PanelTest, TheCreationCallbackMakesTheDrawCallsAndMarksThem) {
  int made = 0;
  // Called once for the new draw call; the panel sets onCreateDrawCall on the one it returns. A
  // draw call made this way is destroyed after its release, where one from the panel itself goes
  // back to the pool inactive.
  panel->onCreateDrawCall = [&](const Ref<Material>& material, Panel&) {
    ++made;
    return DrawCall::Take("custom " + material->name());
  };
  auto a = AddWidget("a", 1, "a");
  Step();
  ASSERT_EQ(made, 1);
  Ref<DrawCall> dc = a->drawCall();
  ASSERT_TRUE(dc);
  EXPECT_TRUE(dc->onCreateDrawCall);
  a->SetEnabled(false);
  Step();  // the draw call is released, which destroys it at the end of the frame
  EXPECT_TRUE(dc == nullptr);
}

TEST_F(PanelTest, ANewDrawCallIsGivenTheStartingQueueOnceWhenItIsMade) {
  panel->renderQueueMode = Panel::RenderQueueMode::StartAt;
  panel->startingRenderQueue = 3200;
  AddWidget("a", 1, "a");
  AddWidget("b", 2, "b");
  std::vector<int> heard;
  panel->onCreateDrawCall = [&](const Ref<Material>& material, Panel&) {
    Ref<DrawCall> dc = DrawCall::Take(material->name());
    // The listener is attached inside the callback, since the starting queue is given after it
    // returns; attached once the step is over, it would miss the numbers given at the making.
    dc->onRenderQueueChanged = [&heard](int rq) { heard.push_back(rq); };
    return dc;
  };
  Step();
  // Each made at the start, then numbered by the update.
  EXPECT_EQ(heard, (std::vector<int>{3200, 3200, 3200, 3201}));
  for (auto& dc : panel->drawCalls()) dc->onRenderQueueChanged = nullptr;
}

TEST_F(PanelTest, SortListKeepsOneEntryPerFollowerAndUpdatesInOrder) {
  std::vector<int> calls;
  Follower one(&calls, 1), two(&calls, 2), three(&calls, 3);
  panel->updateUISort();  // empty: nothing
  EXPECT_TRUE(calls.empty());
  panel->addUISort(&one);
  panel->addUISort(&two);
  // A second add of the same follower neither doubles it nor moves it to the end, so the order
  // stays 1, 2.
  panel->addUISort(&one);
  panel->removeUISort(&three);  // absent: nothing
  EXPECT_EQ(panel->sortList().size(), 2u);
  panel->updateUISort();
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  panel->removeUISort(&one);
  panel->addUISort(&three);
  calls.clear();
  panel->updateUISort();
  EXPECT_EQ(calls, (std::vector<int>{2, 3}));
  EXPECT_EQ(panel->offsetRenderQ, 20);
}

TEST_F(PanelTest, AFollowerLeavesEverySortListThatHoldsItWhenItGoes) {
  std::vector<int> calls;
  Follower stays(&calls, 1);
  auto otherRoot = SceneObject::Create("other");
  auto other = otherRoot->Attach<Panel>();
  {
    // Gone before the updates below; its destructor takes it out of both lists, or they would call
    // through a dangling pointer.
    Follower leaves(&calls, 2);
    panel->addUISort(&stays);
    panel->addUISort(&leaves);
    other->addUISort(&leaves);
  }
  EXPECT_EQ(panel->sortList(), (std::vector<RenderQueueFollower*>{&stays}));
  EXPECT_TRUE(other->sortList().empty());
  panel->updateUISort();
  other->updateUISort();
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST_F(PanelTest, AFollowerOutlivesThePanelsItWasIn) {
  std::vector<int> calls;
  Follower follower(&calls, 1);
  panel->addUISort(&follower);
  // The follower has to forget this panel when the panel goes, or its own destructor would later
  // reach into freed memory.
  DestroyNow(root);
  auto laterRoot = SceneObject::Create("later");
  auto later = laterRoot->Attach<Panel>();
  later->addUISort(&follower);
  Step();  // the first panel's memory goes
  later->updateUISort();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  later->removeUISort(&follower);
  EXPECT_TRUE(later->sortList().empty());
}  // the follower goes last and touches no panel

// The search starts at the object itself and climbs through its parents; with no panel on the way
// it gives null.
TEST_F(PanelTest, FindsThePanelOnTheObjectOrItsAncestors) {
  auto child = SceneObject::Create("child", *root);
  auto grandchild = SceneObject::Create("grandchild", *child);
  EXPECT_EQ(Panel::FindFor(*grandchild), panel);
  EXPECT_EQ(Panel::FindFor(*root), panel);
  EXPECT_TRUE(Panel::FindFor(*SceneObject::Create("elsewhere")) == nullptr);
}

}  // namespace
