/*
 * Checks callbacks that fire once after a span of real time, whatever the time scale. Call returns
 * a handle that can be asked or cancelled; even with a zero delay the callback runs in a later
 * frame rather than inside Call, and it is dropped if the owner given to Call is destroyed first.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/player/Time.h"
#include "engine/routine/RealTimeDelay.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class RealTimeDelayTest : public EngineTest {};

TEST_F(RealTimeDelayTest, FiresOnceAfterItsRealTimeEvenAtTimeScaleZero) {
  Time::SetTimeScale(0);
  int calls = 0;
  double firedAt = -1;
  auto delay = RealTimeDelay::Call(0.2, [&] {
    ++calls;
    firedAt = Time::realtimeSinceStartup();
  });
  EXPECT_TRUE(delay.IsPending());
  // 19 frames make 0.19 s, just short. The 20th lands on 0.2, where rounding of the sum may push
  // the call to the 21st, hence two more frames and a tolerance of about one frame.
  Frames(19, 0.01);
  EXPECT_EQ(calls, 0);
  Frames(2, 0.01);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(firedAt, 0.2, 0.011);
  EXPECT_FALSE(delay.IsPending());
  Frames(50, 0.01);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Time::time(), 0.0);  // scaled time stood still all along
}

TEST_F(RealTimeDelayTest, AZeroDelayWaitsForTheNextFrame) {
  int calls = 0;
  RealTimeDelay::Call(0, [&] { ++calls; });
  EXPECT_EQ(calls, 0);
  Step();
  EXPECT_EQ(calls, 1);
}

TEST_F(RealTimeDelayTest, ACancelledDelayNeverFires) {
  int calls = 0;
  auto delay = RealTimeDelay::Call(0.1, [&] { ++calls; });
  Step(0.05);
  delay.Cancel();
  EXPECT_FALSE(delay.IsPending());
  Frames(10, 0.05);
  EXPECT_EQ(calls, 0);
  delay.Cancel();  // twice is harmless
  RealTimeDelay never;
  never.Cancel();
  EXPECT_FALSE(never.IsPending());
}

TEST_F(RealTimeDelayTest, ADestroyedOwnerIsNeverTouched) {
  auto object = SceneObject::Create("owner");
  int calls = 0;
  auto delay = RealTimeDelay::Call(0.1, [&] { ++calls; }, object.get());
  DestroyNow(object);
  EXPECT_FALSE(delay.IsPending());
  Frames(10, 0.05);
  EXPECT_EQ(calls, 0);
}

TEST_F(RealTimeDelayTest, ACallThatThrowsIsLoggedAndOthersStillRun) {
  int calls = 0;
  RealTimeDelay::Call(0.1, [] { throw std::runtime_error("boom"); });
  RealTimeDelay::Call(0.1, [&] { ++calls; });
  // The throwing call was registered first and both are due at 0.1 s, so its exception must not
  // keep the other from running.
  Frames(4, 0.05);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.Has(LogLevel::Exception, "boom"));
}

}  // namespace
