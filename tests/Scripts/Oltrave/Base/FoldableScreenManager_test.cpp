/*
 * Checks how a manager turns reports of a changed mobile screen into delayed onResolutionChanged
 * events. A report starts a delay, the frames stepped by the fixture let it run out, and the
 * screen is measured before handlers run, so that BaseAppSetting::IsPad is already up to date
 * inside them. The screen size, the time scale and the published instance are global state, which
 * each test sets or reads through static calls.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/FoldableScreenManager.h"
#include "engine/core/SceneObject.h"
#include "engine/player/Screen.h"
#include "engine/player/Time.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

class FoldableScreenManagerTest : public EngineTest {
 protected:
  Ref<FoldableScreenManager> MakeManager() {
    return SceneObject::Create("FoldableScreenManager")->Attach<FoldableScreenManager>();
  }
};

TEST_F(FoldableScreenManagerTest, WakingMeasuresTheScreenAndPublishesTheInstance) {
  Screen::SetScreen(2048, 1536);
  auto manager = MakeManager();
  EXPECT_EQ(FoldableScreenManager::I(), manager.get());
  EXPECT_EQ(manager->prevScreenWidth, 2048);
  EXPECT_EQ(manager->prevScreenHeight, 1536);
  // Setting the size alone changes nothing that IsPad reports; a new measurement takes a report to
  // the manager.
  Screen::SetScreen(1920, 1080);  // unreported: the measurement stands
  EXPECT_TRUE(BaseAppSetting::IsPad());
}

TEST_F(FoldableScreenManagerTest, TwoReportsATenthApartRaiseTwiceEvenAtTimeScaleZero) {
  // Scaled time stands still at 0, so the delay has to count real time or neither event would ever
  // come.
  Time::SetTimeScale(0);
  auto manager = MakeManager();
  std::vector<double> raisedAt;
  std::vector<bool> padAtRaise;
  manager->onResolutionChanged.Add([&] {
    raisedAt.push_back(Time::realtimeSinceStartup());
    padAtRaise.push_back(BaseAppSetting::IsPad());
  });
  manager->OnMobileScreenChanged();
  // Ten frames of 0.01 s put the second report 0.1 s after the first.
  Frames(10, 0.01);
  Screen::SetScreen(2048, 1536);  // the phone unfolds before the second report
  manager->OnMobileScreenChanged();
  Frames(40, 0.01);
  ASSERT_EQ(raisedAt.size(), 2u);
  // The delay is 0.2 s from each report: 0 + 0.2 and 0.1 + 0.2. An event can only come on a frame,
  // so the tolerance is one 0.01 s frame plus a little rounding.
  EXPECT_NEAR(raisedAt[0], 0.2, 0.011);
  EXPECT_NEAR(raisedAt[1], 0.3, 0.011);
  // Each raise measures the screen as it is then.
  EXPECT_EQ(padAtRaise, (std::vector<bool>{true, true}));
}

TEST_F(FoldableScreenManagerTest, AReportMeasuresTheScreenBeforeRaising) {
  auto manager = MakeManager();
  bool padSeen = false;
  manager->onResolutionChanged.Add([&] { padSeen = BaseAppSetting::IsPad(); });
  Screen::SetScreen(2048, 1536);
  manager->OnMobileScreenChanged();
  Frames(30, 0.01);
  EXPECT_TRUE(padSeen);
}

TEST_F(FoldableScreenManagerTest, ADelayPendingWhenTheManagerIsDestroyedRaisesNothing) {
  auto manager = MakeManager();
  int raised = 0;
  manager->onResolutionChanged.Add([&] { ++raised; });
  manager->OnMobileScreenChanged();
  // Stops halfway through the 0.2 s delay, so the event is still pending when the object goes. The
  // 0.3 s of frames below run well past its due time.
  Step(0.1);
  DestroyNow(&manager->sceneObject());
  EXPECT_EQ(FoldableScreenManager::I(), nullptr);
  Frames(30, 0.01);
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
