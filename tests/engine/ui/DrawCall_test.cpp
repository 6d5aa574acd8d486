/*
 * Checks the life of a DrawCall from Take through use to Release. Take reuses a live pooled draw
 * call or makes one, and puts it in the active list; Release clears the render and queue
 * callbacks, runs the release action and moves the draw call to the pool with its object inactive.
 * Two cases end in destruction instead: with a creation callback at the end of the frame, and
 * outside play mode at once. The tests follow the two static lists and the order of the callbacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/World.h"
#include "engine/player/Application.h"
#include "engine/ui/DrawCall.h"

using namespace engine;

namespace {

class DrawCallTest : public ui_test::UiFixture {
 protected:
  static bool InPool(const Ref<DrawCall>& dc) {
    auto& pool = DrawCall::pool();
    return std::find(pool.begin(), pool.end(), dc) != pool.end();
  }
  static bool InActiveList(const Ref<DrawCall>& dc) {
    auto& active = DrawCall::activeList();
    return std::find(active.begin(), active.end(), dc) != active.end();
  }
};

TEST_F(DrawCallTest, ANewDrawCallStartsAtQueue3000WithItsOwnMeshRenderer) {
  Ref<DrawCall> dc = DrawCall::Take("dc");
  EXPECT_EQ(dc->renderQueue(), 3000);
  EXPECT_TRUE(dc->RendererEnable());
  ASSERT_TRUE(dc->meshRenderer());
  EXPECT_EQ(&dc->meshRenderer()->sceneObject(), &dc->sceneObject());
  EXPECT_EQ(dc->sceneObject().name(), "dc");
  EXPECT_EQ(dc->sceneObject().scene(), &World::Get().persistentScene());
  EXPECT_TRUE(InActiveList(dc));
}

TEST_F(DrawCallTest, TheListenerHearsEveryAssignmentAndTheMaterialChangesOnlyOnANewQueue) {
  Ref<DrawCall> dc = DrawCall::Take("dc");
  dc->SetBaseMaterial(Mat("a"));
  ASSERT_TRUE(dc->dynamicMaterial());
  EXPECT_NE(dc->dynamicMaterial(), Mat("a"));
  EXPECT_EQ(dc->meshRenderer()->slotMaterial(), dc->dynamicMaterial());
  std::vector<std::pair<int, int>> heard;  // the queue given, and the stored queue at that moment
  dc->onRenderQueueChanged = [&](int rq) { heard.push_back({rq, dc->renderQueue()}); };
  const uint64_t writes = dc->dynamicMaterial()->writeCount();

  dc->SetRenderQueue(3005);
  dc->SetRenderQueue(3005);

  // The listener runs before the new value is stored, so the first call still sees 3000. The
  // second assignment changes nothing yet is heard too, while the material is written only once.
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{3005, 3000}, {3005, 3005}}));
  EXPECT_EQ(dc->dynamicMaterial()->writeCount(), writes + 1);
  EXPECT_EQ(dc->dynamicMaterial()->renderQueue(), 3005);
}

TEST_F(DrawCallTest, ReleaseClearsTheCallbacksThenCallsTheActionOnceAndPools) {
  Ref<DrawCall> dc = DrawCall::Take("dc");
  std::vector<std::string> order;
  dc->onRender = [](Material&) {};
  dc->onRenderQueueChanged = [&](int) { order.push_back("listener"); };
  // The action looks at the other two callbacks as it runs, which shows that they are cleared
  // before it and not after.
  dc->onRenderQueueDes = [&] {
    order.push_back(std::string("action, render callback ") + (dc->onRender ? "set" : "clear") + ", listener " +
                    (dc->onRenderQueueChanged ? "set" : "clear"));
  };

  DrawCall::Release(dc);
  EXPECT_EQ(order, (std::vector<std::string>{"action, render callback clear, listener clear"}));
  EXPECT_FALSE(dc->onRenderQueueDes);
  EXPECT_TRUE(InPool(dc));
  EXPECT_FALSE(InActiveList(dc));
  EXPECT_TRUE(dc->isNew());
  EXPECT_FALSE(dc->sceneObject().activeSelf());

  const size_t pooled = DrawCall::pool().size();
  dc->onRenderQueueDes = [&] { order.push_back("second action"); };
  DrawCall::Release(dc);  // no longer in the active list: the action runs, but it is not pooled again
  EXPECT_EQ(DrawCall::pool().size(), pooled);
  EXPECT_EQ(order.back(), "second action");
}

TEST_F(DrawCallTest, APooledDrawCallComesBackWithItsMeshRendererOn) {
  Ref<DrawCall> hidden = DrawCall::Take("hidden");
  hidden->DisableMeshRenderer();
  EXPECT_FALSE(hidden->RendererEnable());
  EXPECT_FALSE(hidden->meshRenderer()->enabled());
  DrawCall::Release(hidden);

  Ref<DrawCall> again = DrawCall::Take("again");
  EXPECT_EQ(again, hidden);
  // DisableMeshRenderer turns off both the flag and the renderer, and Take undoes both, so a
  // hidden draw call does not stay hidden for its next user.
  EXPECT_TRUE(again->RendererEnable());
  EXPECT_TRUE(again->meshRenderer()->enabled());
  EXPECT_TRUE(again->sceneObject().activeSelf());
  EXPECT_EQ(again->sceneObject().name(), "again");
  EXPECT_FALSE(again->isNew());

  // With the flag still set the pool leaves the renderer as its last user left it.
  again->meshRenderer()->SetEnabled(false);
  DrawCall::Release(again);
  Ref<DrawCall> third = DrawCall::Take("");
  EXPECT_EQ(third, hidden);
  EXPECT_FALSE(third->meshRenderer()->enabled());
  EXPECT_EQ(third->sceneObject().name(), "again");  // no name given: it keeps its name
}

TEST_F(DrawCallTest, TheTakeSkipsPooledDrawCallsThatWereDestroyed) {
  Ref<DrawCall> first = DrawCall::Take("first");
  Ref<DrawCall> second = DrawCall::Take("second");
  DrawCall::Release(first);
  DrawCall::Release(second);
  // second is the one released last and is now dead in the pool; Take has to pass over it rather
  // than return it or give up.
  DestroyNow(&second->sceneObject());
  EXPECT_EQ(DrawCall::Take("next"), first);
}

TEST_F(DrawCallTest, ADrawCallOfTheCreationCallbackIsDestroyedWithItsDelegatesUntouched) {
  Ref<DrawCall> dc = DrawCall::Take("made");
  // Only its presence matters here: with it set, Release destroys the draw call instead of pooling
  // it and leaves the delegates alone.
  dc->onCreateDrawCall = [](const Ref<Material>&, Panel&) { return Ref<DrawCall>(); };
  int listened = 0, released = 0;
  dc->onRenderQueueChanged = [&](int) { ++listened; };
  dc->onRenderQueueDes = [&] { ++released; };
  DrawCall::Release(dc);
  EXPECT_EQ(released, 0);
  ASSERT_TRUE(dc);  // destroyed at the end of the frame
  EXPECT_TRUE(dc->onRenderQueueChanged);
  EXPECT_TRUE(dc->onRenderQueueDes);
  EXPECT_FALSE(InPool(dc));
  Step();
  EXPECT_TRUE(dc == nullptr);
}

TEST_F(DrawCallTest, InTheEditorAReleasedDrawCallIsDestroyedAtOnce) {
  Application::SetPlaying(false);
  Ref<DrawCall> dc = DrawCall::Take("dc");
  int released = 0;
  dc->onRenderQueueDes = [&] { ++released; };
  DrawCall::Release(dc);
  // Unlike a draw call with a creation callback, this one still gets its release action before it
  // goes.
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(dc == nullptr);
  EXPECT_FALSE(InActiveList(dc));
  EXPECT_TRUE(DrawCall::pool().empty());
  // Play mode belongs to Application, not to the draw call, so the test puts it back.
  Application::SetPlaying(true);
}

TEST_F(DrawCallTest, ReleasingNoneOrADestroyedDrawCallDoesNothing) {
  DrawCall::Release({});
  Ref<DrawCall> dc = DrawCall::Take("dc");
  // The Ref outlives its draw call here, and afterwards the dead object may be neither in the pool
  // nor in the active list.
  DestroyNow(&dc->sceneObject());
  DrawCall::Release(dc);
  EXPECT_TRUE(DrawCall::pool().empty());
  EXPECT_TRUE(DrawCall::activeList().empty());
}

}  // namespace
