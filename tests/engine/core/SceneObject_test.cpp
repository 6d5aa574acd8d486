/*
 * Drives scene objects frame by frame and checks the order of component handlers, the searches
 * through the hierarchy, scene loading and delayed calls. Recorder components write each handler
 * call into a trace that the fixture owns and shares through a global pointer, and the tests
 * compare that trace after Step or Frames has moved time on. Handlers that belong to attaching,
 * activating or immediate destruction run inside the call itself. Start, update, deferred
 * destruction and scene changes wait for the frame.
 */
#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/player/Time.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

// Attach creates the component without arguments, so a Recorder reaches the current test's trace
// through this pointer. While it is null, calls are not recorded.
std::vector<std::string>* gTrace = nullptr;

// Records every handler as "<object>.<handler>".
class Recorder : public Component {
 protected:
  void Note(const char* what) {
    if (gTrace) gTrace->push_back(sceneObject().name() + "." + what);
  }
  void OnWake() override { Note("wake"); }
  void OnEnable() override { Note("enable"); }
  void OnStart() override { Note("start"); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
};

class Marker : public Component {};

class LifeCycleTest : public EngineTest {
 protected:
  LifeCycleTest() { gTrace = &trace; }
  // Runs before the trace and the base fixture are destroyed, so handlers triggered by the base's
  // teardown find null and not a dead vector.
  ~LifeCycleTest() override { gTrace = nullptr; }
  std::vector<std::string> trace;
};

TEST_F(LifeCycleTest, AttachWakesAndEnablesInsideTheCallThenStartsBeforeTheFirstUpdate) {
  auto obj = SceneObject::Create("a");
  obj->Attach<Recorder>();
  EXPECT_EQ(trace, (std::vector<std::string>{"a.wake", "a.enable"}));
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"a.wake", "a.enable", "a.start", "a.update", "a.late"}));
  trace.clear();
  Step();
  // Start runs once in a component's life, so the second frame brings only the two update
  // handlers.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.update", "a.late"}));
}

TEST_F(LifeCycleTest, ComponentOnInactiveObjectWakesOnlyWhenActivated) {
  auto obj = SceneObject::Create("a");
  obj->Activate(false);
  obj->Attach<Recorder>();
  Step();
  // Nothing is recorded, not even the wake: both attaching to an inactive object and running a
  // frame leave the component untouched until activation.
  EXPECT_TRUE(trace.empty());
  obj->Activate(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"a.wake", "a.enable"}));
  obj->Activate(false);
  EXPECT_EQ(trace.back(), "a.disable");
}

TEST_F(LifeCycleTest, DisabledComponentWakesButIsNotEnabledOrUpdated) {
  auto obj = SceneObject::Create("a");
  obj->Activate(false);
  auto rec = obj->Attach<Recorder>();
  // Switched off while the object is still inactive. Otherwise attaching would already have run
  // the enable handler.
  rec->SetEnabled(false);
  obj->Activate(true);
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"a.wake"}));
  rec->SetEnabled(true);
  Step();
  // Waking is not repeated when the component is enabled later; it picks up with enable and then
  // start in the next frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.wake", "a.enable", "a.start", "a.update", "a.late"}));
}

TEST_F(LifeCycleTest, DestroyNowRunsChildrenFirstAndEveryHandler) {
  auto parent = SceneObject::Create("p");
  parent->Attach<Recorder>();
  auto child = SceneObject::Create("c", *parent);
  child->Attach<Recorder>();
  auto grandchild = SceneObject::Create("g", *child);
  grandchild->Attach<Recorder>();
  // Drops the wake and enable entries from the setup, so the comparison below holds only what the
  // destruction causes.
  trace.clear();
  DestroyNow(parent);
  // The deepest object goes first, and each one is disabled before it is destroyed, so a parent
  // still exists while its children's handlers run.
  EXPECT_EQ(trace, (std::vector<std::string>{"g.disable", "g.destroy", "c.disable", "c.destroy", "p.disable",
                                             "p.destroy"}));
  EXPECT_TRUE(parent == nullptr);
  EXPECT_TRUE(child == nullptr);
  EXPECT_TRUE(grandchild == nullptr);
}

TEST_F(LifeCycleTest, DeferredDestroyTakesEffectAtTheEndOfTheFrame) {
  auto obj = SceneObject::Create("a");
  auto rec = obj->Attach<Recorder>();
  Destroy(obj);
  // Both references stay valid after the call. They turn null only once the frame has ended, and
  // using one after that throws.
  EXPECT_TRUE(obj != nullptr);
  EXPECT_TRUE(rec != nullptr);
  Step();
  EXPECT_TRUE(obj == nullptr);
  EXPECT_TRUE(rec == nullptr);
  EXPECT_EQ(trace.back(), "a.destroy");
  EXPECT_THROW(rec->enabled(), NullReference);
}

TEST_F(LifeCycleTest, InactiveComponentNeverWokenGetsNoDestroyHandler) {
  auto obj = SceneObject::Create("a");
  obj->Activate(false);
  obj->Attach<Recorder>();
  DestroyNow(obj);
  // Destroy handlers pair with wake handlers: a component that never woke has nothing to undo, so
  // neither disable nor destroy is called.
  EXPECT_TRUE(trace.empty());
}

TEST_F(LifeCycleTest, DestroyingAComponentAloneKeepsItsObject) {
  auto obj = SceneObject::Create("a");
  auto rec = obj->Attach<Recorder>();
  DestroyNow(rec);
  EXPECT_TRUE(rec == nullptr);
  EXPECT_TRUE(obj != nullptr);
  EXPECT_FALSE(obj->Find<Recorder>());
}

class SearchTest : public EngineTest {};

TEST_F(SearchTest, FindActiveSkipsInactiveObjectsAndTheirChildren) {
  auto a = SceneObject::Create("root");
  auto hidden = SceneObject::Create("x", *a);
  hidden->Activate(false);
  auto underHidden = SceneObject::Create("y", *hidden);
  EXPECT_EQ(SceneObject::FindActive("root"), a);
  EXPECT_TRUE(SceneObject::FindActive("x") == nullptr);
  // "y" was never switched off itself; its inactive parent is enough to hide it, and activating
  // that parent makes it findable again.
  EXPECT_TRUE(SceneObject::FindActive("y") == nullptr);
  hidden->Activate(true);
  EXPECT_EQ(SceneObject::FindActive("y"), underHidden);
}

TEST_F(SearchTest, ComponentSearchOnSelfAncestorsAndChildrenInPreOrder) {
  auto root = SceneObject::Create("root");
  auto first = SceneObject::Create("first", *root);
  auto deep = SceneObject::Create("deep", *first);
  auto second = SceneObject::Create("second", *root);
  auto deepMarker = deep->Attach<Marker>();
  auto secondMarker = second->Attach<Marker>();
  EXPECT_FALSE(root->Find<Marker>());
  EXPECT_EQ(root->FindInChildren<Marker>(), deepMarker);  // pre-order: first's subtree before second
  // The search upwards begins with the object itself, so the marker on deep wins even after root
  // gets one. From first, which has none, it climbs to root.
  EXPECT_EQ(deep->FindInParents<Marker>(), deepMarker);
  auto rootMarker = root->Attach<Marker>();
  EXPECT_EQ(deep->FindInParents<Marker>(), deepMarker);
  EXPECT_EQ(first->FindInParents<Marker>(), rootMarker);
  first->Activate(false);
  // With first inactive the marker below it is left out, which leaves those on root and second.
  // Passing true brings the third back.
  EXPECT_EQ(root->FindAllInChildren<Marker>().size(), 2u);
  EXPECT_EQ(root->FindAllInChildren<Marker>(true).size(), 3u);
  // The path starts below root, so root's own name is not part of it, and it is followed through
  // the inactive first.
  EXPECT_EQ(root->FindPath("first/deep"), deep);
  EXPECT_TRUE(root->FindPath("first/none") == nullptr);
}

TEST_F(SearchTest, ReparentingKeepsWorldPositionAndRefusesCycles) {
  auto a = SceneObject::Create("a");
  a->transform().localPosition = {10, 0, 0};
  a->transform().localScale = {2, 2, 2};
  auto b = SceneObject::Create("b");
  b->transform().localPosition = {14, 2, 0};
  b->SetParent(a.get(), true);
  EXPECT_EQ(b->transform().position(), (Vector3{14, 2, 0}));
  // The local position is the world offset divided by the parent's scale: (14 - 10) / 2 = 2 and (2
  // - 0) / 2 = 1.
  EXPECT_EQ(b->transform().localPosition, (Vector3{2, 1, 0}));
  // b is already a child of a, so this would close a loop. The call is refused with a log line and
  // a stays without a parent.
  a->SetParent(b.get());
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(log.HasPrefix("SetParent:"));
}

class SceneTest : public EngineTest {};

TEST_F(SceneTest, LoadingASceneDestroysThePreviousOnesObjectsButNotKeptOnes) {
  // The scene must exist before LoadAsync is called, because a missing one makes the load fail at
  // once.
  temp.Write("resources/Next.scene", R"({"objects": [{"name": "fresh"}]})");
  auto old = SceneObject::Create("old");
  auto kept = SceneObject::Create("kept");
  auto keptChild = SceneObject::Create("keptChild", *kept);
  keptChild->KeepAcrossLoads();  // moves the whole root
  auto load = Scenes::LoadAsync("Next");
  // The call only starts the load; the old objects disappear and the new ones appear during the
  // next Step.
  EXPECT_FALSE(load->isDone());
  Step();
  EXPECT_TRUE(load->isDone());
  EXPECT_FALSE(load->failed());
  EXPECT_EQ(Scenes::activeSceneName(), "Next");
  EXPECT_TRUE(old == nullptr);
  EXPECT_TRUE(kept != nullptr);
  EXPECT_TRUE(keptChild != nullptr);
  EXPECT_TRUE(SceneObject::FindActive("fresh") != nullptr);
}

TEST_F(SceneTest, LoadingAMissingSceneFailsAtOnceWithALogLine) {
  auto obj = SceneObject::Create("stay");
  auto load = Scenes::LoadAsync("Nowhere");
  // Done and failed without a frame in between. The current scene is left as it was, so its object
  // survives the next Step.
  EXPECT_TRUE(load->isDone());
  EXPECT_TRUE(load->failed());
  Step();
  EXPECT_TRUE(obj != nullptr);
  EXPECT_TRUE(log.HasPrefix("scene \"Nowhere\""));
}

class DelayedCallTest : public EngineTest {};

TEST_F(DelayedCallTest, RunsOnScaledTimeCanBeCancelledAndNeverOutlivesItsOwner) {
  auto obj = SceneObject::Create("a");
  auto m = obj->Attach<Marker>();
  int calls = 0;
  m->InvokeLater("tick", 0.5f, [&] { ++calls; });
  EXPECT_TRUE(m->IsPendingLater("tick"));
  Time::SetTimeScale(0.5);
  Frames(5, 0.1);  // 0.25 s of scaled time
  EXPECT_EQ(calls, 0);
  // Eleven frames at half speed make 11 * 0.05 = 0.55 s, just past the delay of 0.5 s, and the
  // call runs once.
  Frames(6, 0.1);
  EXPECT_EQ(calls, 1);
  m->InvokeLater("tick", 0.1f, [&] { ++calls; });
  m->CancelLater("tick");
  // These frames add 0.25 s of scaled time, more than the delay of 0.1 s, so only the cancellation
  // can have kept the call from running.
  Frames(5, 0.1);
  EXPECT_EQ(calls, 1);
  m->InvokeLater("tick", 0.1f, [&] { ++calls; });
  // Destroying the object also drops the call still pending on its component, so the lambda does
  // not run after its owner is gone.
  DestroyNow(obj);
  Frames(5, 0.1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
