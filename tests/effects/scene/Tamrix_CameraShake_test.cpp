/*
 * Tests Tamrix_CameraShake, which shakes a camera given to it in a field and always ends at a
 * local pose of zero, not at the pose the camera had before. Enabling the component marks a start
 * as pending; the next frame carries out the start and the first step together, provided the
 * component is enabled by its own flag and stands on the camera's screen. Enabling another shake,
 * or calling PlayShake again, ends the one that is running. Most tests step frames of a fixed
 * length and then look at the camera's pose or at the scheduler's live count.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraShakeFixture.h"
#include "effects/scene/Tamrix_CameraShake.h"
#include "engine/core/Template.h"
#include "engine/routine/Scheduler.h"

using namespace engine;
using testing_support::ExpectNear;

namespace {

class TamrixShakeTest : public CameraShakeFixture {
 protected:
  Ref<Tamrix_CameraShake> Shake(Ref<Camera> camera, Vector3 at, float duration = 2) {
    // The target camera is set through the callback, as part of AddShake's set-up and before the
    // first frame looks for it.
    return AddShake<Tamrix_CameraShake>(at, duration, [&](Tamrix_CameraShake& s) { s.targetCamera = camera; });
  }
};

TEST_F(TamrixShakeTest, DefaultsOfTheFields) {
  auto shake = SceneObject::Create("s")->Attach<Tamrix_CameraShake>();
  EXPECT_EQ(shake->Duration, 2);
  EXPECT_EQ(shake->Speed, 22);
  EXPECT_EQ(shake->Magnitude, 1);
  EXPECT_EQ(shake->DistanceForce, 100);
  EXPECT_EQ(shake->RotationDamper, 2);
  EXPECT_TRUE(shake->IsEnabled);
  // Enabling sets both flags: canUpdate lets the shake run on, and isPlaying marks a start that is
  // still pending.
  EXPECT_TRUE(shake->canUpdate);  // enabled just now
  EXPECT_TRUE(shake->isPlaying);
  EXPECT_FLOAT_EQ(shake->ShakeCurve.ValueAt(0), 1);
  EXPECT_FLOAT_EQ(shake->ShakeCurve.ValueAt(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(shake->ShakeCurve.ValueAt(1), 0);
  // Past its last key the curve keeps its end value, so a time beyond the end gives an amplitude
  // of 0.
  EXPECT_FLOAT_EQ(shake->ShakeCurve.ValueAt(3), 0);
}

// The step with the component's own settings: the sway exactly; the turn, scaled by RotationDamper,
// only when that is not 0.
TEST_F(TamrixShakeTest, OneStepMatchesTheFormula) {
  for (float rotationDamper : {2.0f, 0.0f}) {
    SCOPED_TRACE(rotationDamper);
    auto camera = MakeCamera("cam");
    auto shake = Shake(camera, {0, 0, 10});
    shake->ShakeCurve = AnimationCurve::Eased(0, 1, 1, 1);  // amplitude 1 throughout
    shake->RotationDamper = rotationDamper;
    Step(0.1);  // the start and its first step, in one frame

    // damper 1 - 10/100 = 0.9; time = 0.9 * 0.1; sway = sin(time * 22)
    const float amp = 0.9f, time = 0.09f, sway = std::sin(time * 22);
    // Here time * 22 is 1.98 and the sway about 0.917, so the camera moves to z of about -0.0413.
    // The shake lies on the z axis, which leaves x and y at 0.
    const float dz = 0.1f * sway * amp * 1 * -0.5f;
    ExpectNear(camera->transform().position(), {0, 0, dz}, 1e-5f);
    EXPECT_EQ(Turned(camera->transform()), rotationDamper != 0);
    // The flag stands for a pending start and not for a running shake, so it is already false
    // after the first step.
    EXPECT_FALSE(shake->isPlaying);
    DestroyNow(Ref<SceneObject>(&camera->sceneObject()));
    DestroyNow(Ref<SceneObject>(&shake->sceneObject()));
  }
}

// Enabling alone moves nothing. The first frame both starts the shake and turns the camera,
// whereas EffectCameraShake spends that frame on set-up.
TEST_F(TamrixShakeTest, TheFirstStepRunsInTheFrameOfTheStart) {
  auto camera = MakeCamera("cam");
  Shake(camera, {1, 1, 10});
  EXPECT_FALSE(Turned(camera->transform()));
  Step();
  EXPECT_TRUE(Turned(camera->transform()));
}

// The end pose is zero, so the camera leaves x = 3 for the origin. The turn made by hand
// afterwards stays for three frames, which shows that no routine is still writing the pose.
TEST_F(TamrixShakeTest, ADurationOfZeroOrLessSetsTheEndPoseAtOnce) {
  for (float duration : {0.0f, -1.0f}) {
    auto camera = MakeCamera("cam");
    camera->transform().localPosition = {3, 0, 0};
    auto shake = Shake(camera, {3, 0, 10}, duration);
    Step();
    ExpectNear(camera->transform().localPosition, {});
    EXPECT_FALSE(Turned(camera->transform()));
    camera->transform().SetLocalEulerAngles({0, 45, 0});
    Frames(3);
    ExpectNear(camera->transform().localEulerAngles(), {0, 45, 0}, 1e-3f);  // nothing runs on
  }
}

// At a distance equal to the force the damper is 1 - 100/100 = 0. The start frame is also the
// first of eight steps of 0.125, the loop runs the other seven, and the end pose follows in the
// ninth frame.
TEST_F(TamrixShakeTest, FromDistanceForceOnNothingMovesYetTheShakeLastsItsDuration) {
  auto camera = MakeCamera("cam");
  Shake(camera, {0, 0, 100}, 1);
  Step(0.125);
  // A hand-placed offset stays while the shake runs (it adds nothing) and goes at its end.
  camera->transform().localPosition = {0.5f, 0, 0};
  for (int i = 0; i < 7; ++i) {
    Step(0.125);
    ExpectNear(camera->transform().localPosition, {0.5f, 0, 0});
    EXPECT_FALSE(Turned(camera->transform()));
  }
  Step(0.125);  // elapsed reached 1: the end pose
  ExpectNear(camera->transform().localPosition, {});
}

// At distance 0 there is no direction to sway along, so the position must stay exactly zero while
// the turn goes on.
TEST_F(TamrixShakeTest, OnTheCameraItselfOnlyTheRotationShakes) {
  auto camera = MakeCamera("cam");
  Shake(camera, {0, 0, 0});
  Frames(5);
  EXPECT_EQ(camera->transform().localPosition, Vector3{});
  EXPECT_TRUE(Turned(camera->transform()));
}

// A position for the shake, and whether the camera is expected to move when the shake stands
// there.
struct ScreenCase {
  Vector3 at;
  bool shakes;
};

class TamrixOnScreen : public TamrixShakeTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TamrixOnScreen, EdgesCountAsOnScreen) {
  // Orthographic, 4 units each way on a square screen: x = 4 is the right edge at 800 pixels.
  auto camera = MakeCamera("cam");
  camera->orthographic = true;
  camera->orthographicSize = 4;
  Shake(camera, GetParam().at);
  Step();
  // The screen check is seen only through its effect: a shake that is off screen does not turn the
  // camera in its first frame.
  EXPECT_EQ(Turned(camera->transform()), GetParam().shakes);
}

// Points on an edge count and points just beyond it do not: at 100 pixels a unit, 4.01 falls at
// pixel 801 of 800. The last point lies behind the camera and still shakes it, so depth plays no
// part.
INSTANTIATE_TEST_SUITE_P(
    Points, TamrixOnScreen,
    ::testing::Values(ScreenCase{{4, 0, 10}, true}, ScreenCase{{4.01f, 0, 10}, false}, ScreenCase{{-4, 1, 10}, true},
                      ScreenCase{{-4.01f, 1, 10}, false}, ScreenCase{{1, 4, 10}, true}, ScreenCase{{1, 4.01f, 10}, false},
                      ScreenCase{{1, -4.01f, 10}, false}, ScreenCase{{1, 1, -10}, true}));

TEST_F(TamrixShakeTest, WithoutATargetCameraNothingHappens) {
  auto camera = MakeCamera("cam");
  auto shake = Shake(Ref<Camera>(), {0, 0, 10});
  Frames(3);
  EXPECT_FALSE(shake->isPlaying);
  EXPECT_FALSE(Turned(camera->transform()));
  EXPECT_TRUE(log.lines().empty());
}

// The first shake loses canUpdate at once, but its camera goes back to the zero pose only in the
// next frame, the same one in which the second shake takes its first step. The later frames check
// that the first does not start up again.
TEST_F(TamrixShakeTest, EnablingASecondShakeEndsTheFirstInTheNextFrame) {
  auto first = MakeCamera("first"), second = MakeCamera("second");
  auto a = Shake(first, {1, 1, 10});
  Frames(3);
  EXPECT_TRUE(Turned(first->transform()));
  auto b = Shake(second, {1, 1, 10});
  EXPECT_FALSE(a->canUpdate);
  EXPECT_TRUE(b->canUpdate);
  Step();
  EXPECT_FALSE(Turned(first->transform()));
  ExpectNear(first->transform().localPosition, {});
  EXPECT_TRUE(Turned(second->transform()));
  Frames(3);
  EXPECT_FALSE(Turned(first->transform()));
}

// A start held back by IsEnabled does not lapse: isPlaying stays true for 180 frames, and the
// shake begins in the first frame after the flag is set.
TEST_F(TamrixShakeTest, APendingStartWaitsForIsEnabled) {
  auto camera = MakeCamera("cam");
  auto shake = AddShake<Tamrix_CameraShake>({1, 1, 10}, 2, [&](Tamrix_CameraShake& s) {
    s.targetCamera = camera;
    s.IsEnabled = false;
  });
  Frames(180);
  EXPECT_TRUE(shake->isPlaying);
  EXPECT_FALSE(Turned(camera->transform()));
  shake->IsEnabled = true;
  Step();
  EXPECT_FALSE(shake->isPlaying);
  EXPECT_TRUE(Turned(camera->transform()));
}

TEST_F(TamrixShakeTest, AShakeRunsItsDurationAndEndsAtTheZeroPose) {
  auto camera = MakeCamera("cam");
  Shake(camera, {1, 1, 10}, 1);
  Frames(7, 0.125);
  // Either sign of movement is enough, because the sway passes through zero and one of the two may
  // be close to it at this moment.
  EXPECT_TRUE(Turned(camera->transform()) || camera->transform().localPosition != Vector3{});
  Step(0.125);  // the eighth step, at t = 1, where the curve is 0
  Step(0.125);
  ExpectNear(camera->transform().localPosition, {});
  EXPECT_FALSE(Turned(camera->transform()));
}

// The routine must end by itself when its camera is gone, without an error and without staying in
// the scheduler.
TEST_F(TamrixShakeTest, ACameraDestroyedDuringTheShakeEndsIt) {
  auto camera = MakeCamera("cam");
  Shake(camera, {1, 1, 10});
  Frames(2);
  Destroy(Ref<SceneObject>(&camera->sceneObject()));
  Frames(3);
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
}

TEST_F(TamrixShakeTest, PlayShakeFromOutsideRestartsTheShake) {
  auto camera = MakeCamera("cam");
  auto shake = Shake(camera, {1, 1, 10}, 1);
  // Half of the shake's second has passed. Had the restart kept that time, the shake would be over
  // well within the seven frames below.
  Frames(4, 0.125);
  shake->PlayShake();  // ends the running shake and starts a new one of a full second
  EXPECT_EQ(Scheduler::Get().liveCount(), 1u);
  Frames(7, 0.125);
  EXPECT_EQ(Scheduler::Get().liveCount(), 1u);
  // The eighth step of the new shake and the frame that sets the end pose.
  Frames(2, 0.125);
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
  EXPECT_FALSE(Turned(camera->transform()));
}

TEST_F(TamrixShakeTest, TemplatesFillTheFieldsAndTheCurve) {
  // The camera is given by name and resolved to the Camera component of the child. The four
  // numbers of the curve are start time, start value, end time and end value, so it begins at 2
  // and falls to 0 at time 1. Every number differs from the field's default, so a field that was
  // not filled in would show.
  auto object = BuildObjectTree(nlohmann::json::parse(R"({"name": "fx", "components": [
      {"type": "Tamrix_CameraShake", "fields": {"targetCamera": "cam", "Duration": 0.5, "Speed": 10,
       "Magnitude": 3, "DistanceForce": 40, "RotationDamper": 1, "IsEnabled": false,
       "ShakeCurve": {"eased": [0, 2, 1, 0]}}}],
      "children": [{"name": "cam", "components": [{"type": "Camera"}]}]})"),
                                nullptr);
  ASSERT_TRUE(object != nullptr);
  auto shake = object->Find<Tamrix_CameraShake>();
  ASSERT_TRUE(shake != nullptr);
  EXPECT_EQ(shake->targetCamera, object->FindChild("cam")->Find<Camera>());
  EXPECT_EQ(shake->Duration, 0.5f);
  EXPECT_EQ(shake->Speed, 10);
  EXPECT_EQ(shake->Magnitude, 3);
  EXPECT_EQ(shake->DistanceForce, 40);
  EXPECT_EQ(shake->RotationDamper, 1);
  EXPECT_FALSE(shake->IsEnabled);
  EXPECT_FLOAT_EQ(shake->ShakeCurve.ValueAt(0), 2);
}

}  // namespace
