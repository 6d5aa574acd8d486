/*
 * Drives EffectCameraShake frame by frame and checks which camera it shakes, how far one step
 * moves it, and where the camera rests at the end. The component runs its shake as a routine, so
 * the scheduler's live count tells whether a shake is still going. The first frame after enabling
 * only records the rest pose; movement begins in the second. Settings shared through statics
 * choose the rest pose of the main camera and the 3D mode, so they have to be set before that
 * first frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraShakeFixture.h"
#include "effects/scene/EffectCameraShake.h"
#include "engine/routine/Scheduler.h"

using namespace engine;
using testing_support::ExpectNear;

namespace {

class EffectShakeTest : public CameraShakeFixture {
 protected:
  // The main camera's rest pose and the 3D flag are static and outlive a test, so they are put
  // back to zero and false before each one. Without this a pose stored by one test would hide the
  // unset case in the next.
  EffectShakeTest() {
    EffectCameraShake::SetMainCamerPR({}, {});
    EffectCameraShake::SetIs3DScene(false);
  }
  Ref<EffectCameraShake> Shake(Vector3 at, float duration = 2, bool useMain = false) {
    return AddShake<EffectCameraShake>(at, duration, [&](EffectCameraShake& s) { s.IsUseMainCamera = useMain; });
  }
  Ref<Camera> MainCamera(Vector3 position) {
    auto camera = MakeCamera("Main Camera", position);
    camera->isMainCamera = true;
    return camera;
  }
};

// The steps are 0.125 because that value is exact in binary: eight of them add up to 1 with no
// rounding, so the frame in which the shake ends is certain.
TEST_F(EffectShakeTest, TheFishCameraShakesFromTheFrameAfterTheStartAndReturnsToItsRestPose) {
  auto fish = MakeCamera("FishThreeCamera", {0, 5, -10});
  fish->transform().SetLocalEulerAngles({20, 0, 0});
  auto shake = Shake({0, 5, 0}, 1);
  Step(0.125);  // the start: set-up only
  ExpectNear(shake->m_cameraPosition, {0, 5, -10});
  ExpectNear(shake->m_cameraRotation, {20, 0, 0}, 1e-3f);
  ExpectNear(fish->transform().localPosition, {0, 5, -10});
  ExpectNear(fish->transform().localEulerAngles(), {20, 0, 0}, 1e-3f);
  Step(0.125);  // the first step
  EXPECT_NE(fish->transform().localPosition, (Vector3{0, 5, -10}));
  Frames(7, 0.125);  // steps 2 to 8; elapsed 1 ends it right after the eighth
  ExpectNear(fish->transform().localPosition, {0, 5, -10});
  ExpectNear(fish->transform().localEulerAngles(), {20, 0, 0}, 1e-3f);
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
}

// With no time to run, the start frame itself restores the rest pose and leaves no routine behind.
TEST_F(EffectShakeTest, ADurationOfZeroPutsTheCameraBackAtOnce) {
  auto fish = MakeCamera("FishThreeCamera", {1, 2, 3});
  Shake({0, 0, 50}, 0);
  Step();
  ExpectNear(fish->transform().localPosition, {1, 2, 3});
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
}

// The step with the component's own settings: the sway exactly; the turn, scaled by RotationDamper,
// only when that is not 0.
TEST_F(EffectShakeTest, OneStepMatchesTheFormula) {
  for (float rotationDamper : {1.0f, 0.0f}) {
    SCOPED_TRACE(rotationDamper);
    auto fish = MakeCamera("FishThreeCamera");
    auto shake = Shake({0, 0, 50});
    shake->ShakeCurve = AnimationCurve::Eased(0, 0.5f, 1, 0.5f);
    shake->Magnitude = 2;
    shake->RotationDamper = rotationDamper;
    // This frame is the start and does not count towards the elapsed time, which is 0.1 after the
    // next one. Its length differs from the next step's, so counting it by mistake would change
    // the result.
    Step(0.2);
    Step(0.1);
    // damper 1 - 50/100 = 0.5, amp 0.25; elapsed 0.1 of 2 seconds
    const float amp = 0.25f, time = amp * 0.1f, sway = std::sin(time * 22);
    // The shake lies straight ahead on the z axis, so the sway has no x or y part. With these
    // numbers time is 0.025, sway is sin(0.55), about 0.523, and z ends near -0.0131.
    ExpectNear(fish->transform().position(), {0, 0, 0.1f * sway * amp * 2 * -0.5f}, 1e-6f);
    EXPECT_EQ(Turned(fish->transform()), rotationDamper != 0);
    // Both objects go before the next pass, which makes another camera with the same name and must
    // not find this one.
    DestroyNow(Ref<SceneObject>(&fish->sceneObject()));
    DestroyNow(Ref<SceneObject>(&shake->sceneObject()));
  }
}

// A camera that other code moves during a shake is not always pulled back. A move of 1.5 units is
// taken as the new rest position, so the camera ends at 1.5; a move of 0.5 is treated as part of
// the shake and the camera returns to 0.
TEST_F(EffectShakeTest, ARestPoseMovedByMoreThanOneUnitWins) {
  struct Case {
    float move;
    Vector3 end;
  };
  for (Case c : {Case{1.5f, {1.5f, 0, 0}}, Case{0.5f, {0, 0, 0}}}) {
    auto fish = MakeCamera("FishThreeCamera");
    auto shake = Shake({0, 0, 0}, 0.5f);  // on the camera: no sway, only the rotation
    // The start and the first of four steps. The move below therefore comes in mid-shake, with
    // three steps and one spare frame still to go.
    Frames(2, 0.125);
    fish->transform().localPosition = {c.move, 0, 0};
    Frames(4, 0.125);
    ExpectNear(fish->transform().localPosition, c.end);
    EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
    DestroyNow(Ref<SceneObject>(&fish->sceneObject()));
    DestroyNow(Ref<SceneObject>(&shake->sceneObject()));
  }
}

// The statics are still zero while the camera is not, so the start copies the camera's pose into
// them and logs an error for the position and another for the rotation. The message says that the
// camera position has not been assigned.
TEST_F(EffectShakeTest, MainCameraModeStoresAnUnsetRestPoseOnceWithAnError) {
  auto main = MainCamera({1, 2, 3});
  main->transform().SetLocalEulerAngles({0, 30, 0});
  auto shake = Shake({1, 2, 40}, 0.25f, true);
  Step(0.125);
  EXPECT_EQ(log.Count("未赋值相机位置"), 2u);  // the position and the rotation
  EXPECT_TRUE(log.Has(LogLevel::Error, "未赋值相机位置"));
  ExpectNear(EffectCameraShake::MainCameraPosition, {1, 2, 3});
  ExpectNear(EffectCameraShake::MainCameraRotation, {0, 30, 0}, 1e-3f);
  Frames(3, 0.125);
  ExpectNear(main->transform().localPosition, {1, 2, 3});
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);

  // Switching the component off and on starts a second shake. The statics now hold a pose, so the
  // count of messages stays at 2.
  shake->SetEnabled(false);
  shake->SetEnabled(true);
  Frames(4, 0.125);
  EXPECT_EQ(log.Count("未赋值相机位置"), 2u);
  ExpectNear(main->transform().localPosition, {1, 2, 3});
}

// A pose set in the statics wins over where the camera stands: it starts at (0, 0, -5) but comes
// to rest at (0, 1, -20).
TEST_F(EffectShakeTest, MainCameraModeTakesTheRestPoseFromTheStatics) {
  auto main = MainCamera({0, 0, -5});
  EffectCameraShake::SetMainCamerPR({0, 1, -20}, {10, 0, 0});
  auto shake = Shake({0, 0, 10}, 0.25f, true);
  Frames(4, 0.125);
  EXPECT_FALSE(log.Has("未赋值相机位置"));
  ExpectNear(main->transform().localPosition, {0, 1, -20});
  ExpectNear(main->transform().localEulerAngles(), {10, 0, 0}, 1e-3f);
}

// Here the camera's own pose is zero as well, which equals the unset statics, so no error is due.
TEST_F(EffectShakeTest, AZeroMainCameraPoseLogsNothingAtTheStart) {
  auto main = MainCamera({});
  Shake({0, 0, 10}, 0.25f, true);
  Step(0.125);
  EXPECT_FALSE(log.Has("未赋值相机位置"));
  Frames(3, 0.125);
  ExpectNear(main->transform().localPosition, {});  // the rest pose remembered at the start
}

// Both flags are set, and in a 3D scene ShakeIn3d takes precedence over IsUseMainCamera. The main
// camera's rest pose is not looked at either, hence no message about it.
TEST_F(EffectShakeTest, InA3DSceneShakeIn3dShakesTheFishCameraInstead) {
  auto main = MainCamera({0, 0, -5});
  auto fish = MakeCamera("FishThreeCamera", {0, 0, -5});
  EffectCameraShake::SetIs3DScene(true);
  AddShake<EffectCameraShake>({1, 1, 10}, 2, [](EffectCameraShake& s) { s.IsUseMainCamera = s.ShakeIn3d = true; });
  Frames(3);
  EXPECT_TRUE(Turned(fish->transform()));
  EXPECT_FALSE(Turned(main->transform()));
  EXPECT_FALSE(log.Has("未赋值相机位置"));
}

// The fallback to the main camera happens although IsUseMainCamera is false. No rest pose is read
// from that camera, so it ends at the origin and not at (0, 0, -5) where it began.
TEST_F(EffectShakeTest, WithoutTheFishCameraTheMainCameraShakesAndEndsAtTheKeptRestPose) {
  auto main = MainCamera({0, 0, -5});
  Shake({1, 1, 10}, 0.25f);
  Step(0.125);
  Step(0.125);
  EXPECT_TRUE(Turned(main->transform()));
  Frames(2, 0.125);
  ExpectNear(main->transform().localPosition, {});  // the rest pose it never found
  EXPECT_FALSE(Turned(main->transform()));
}

TEST_F(EffectShakeTest, NoCameraToShakeDoesNothing) {
  auto shake = Shake({0, 0, 10}, 1, true);
  Frames(3);
  EXPECT_FALSE(shake->isPlaying);
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

// Enabling the second shake clears canUpdate on the first at once, but the first routine sees this
// only when it next runs. After that frame the one live routine belongs to the second shake.
TEST_F(EffectShakeTest, ASecondShakeEndsTheFirstAfterOneMoreStep) {
  auto fish = MakeCamera("FishThreeCamera", {0, 0, -10});
  auto first = Shake({0, 0, 10});
  Frames(3);
  auto second = Shake({0, 0, 0});
  EXPECT_FALSE(first->canUpdate);
  Step();  // the second starts (rest pose read from the shaken camera); the first steps once and ends
  EXPECT_EQ(Scheduler::Get().liveCount(), 1u);
  EXPECT_TRUE(second->canUpdate);
}

// At distance 120 with a force of 100 the damper is 0. The routine still lasts its full time: a
// start frame and four steps of 0.125 make the 0.5 seconds, so it is live for four frames and gone
// in the fifth. Positions are compared exactly, since the offset must be zero and not merely
// small.
TEST_F(EffectShakeTest, FromDistanceForceOnNothingMoves) {
  auto fish = MakeCamera("FishThreeCamera");
  fish->transform().SetLocalEulerAngles({0, 0, 0});
  Shake({0, 0, 120}, 0.5f);
  for (int i = 0; i < 4; ++i) {
    Step(0.125);
    EXPECT_EQ(fish->transform().localPosition, Vector3{});
    EXPECT_FALSE(Turned(fish->transform()));
    EXPECT_EQ(Scheduler::Get().liveCount(), 1u);
  }
  Step(0.125);
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
}

// The routine holds on to a camera that can vanish between two steps; it has to notice this, stop,
// and log nothing.
TEST_F(EffectShakeTest, ACameraDestroyedDuringTheShakeEndsIt) {
  auto fish = MakeCamera("FishThreeCamera");
  Shake({0, 0, 10});
  Frames(2);
  Destroy(Ref<SceneObject>(&fish->sceneObject()));
  Frames(3);
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

// The damper is 1 - distance / force, kept within 0 and 1. A distance of 150 would give -0.5 and
// becomes 0; a force of -10 at distance 5 would give 1.5 and becomes 1. With a force of 0 the
// division is undefined, so 0 / 0 must yield 1 and 5 / 0 must yield 0, never NaN.
TEST(CameraShakeMotionTest, DistanceDamper) {
  struct Case {
    float distance, force, damper;
  } cases[] = {{0, 100, 1}, {50, 100, 0.5f}, {100, 100, 0}, {150, 100, 0}, {0, 0, 1}, {5, 0, 0}, {5, -10, 1}};
  for (const Case& c : cases) {
    const float damper = CameraShakeMotion::DistanceDamper(c.distance, c.force);
    EXPECT_FALSE(std::isnan(damper));
    EXPECT_FLOAT_EQ(damper, c.damper) << c.distance << " / " << c.force;
  }
}

}  // namespace
