#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/scene/CameraShakeMotion.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Noise.h"
#include "support/EngineTest.h"
#include "support/VectorExpect.h"

using namespace engine;
using testing_support::ExpectNear;

namespace {

class CameraShakeMotionPoseTest : public testing_support::EngineTest {};

struct ParentCase {
  const char* name;
  Vector3 position;
  Vector3 euler;
  float scale;
};

// A camera at the root of its scene and one below a parent, at the same world pose, shaken by the same
// motion: a child's pose goes through its parent, and both must end at the same world pose, step
// after step, with the platform's own noise.
TEST_F(CameraShakeMotionPoseTest, ARootCameraAndAChildCameraAtTheSameWorldPoseShakeAlike) {
  const AnimationCurve curve = AnimationCurve::Eased(0, 1, 1, 0);
  const CameraShakeSettings settings{&curve, 2, 22, 3, 2};
  const Vector3 cameraAt{2, 1, -4}, shakerAt{3, 0, 12};
  const Quaternion turned = Quaternion::FromEuler({15, 40, 5});
  for (const ParentCase& c : {ParentCase{"unturned", {}, {}, 1}, ParentCase{"moved and turned", {5, -2, 7}, {30, 60, 10}, 1},
                              ParentCase{"scaled", {-1, 3, 2}, {0, 90, 45}, 2}}) {
    SCOPED_TRACE(c.name);
    auto rootCamera = SceneObject::Create("root camera");
    rootCamera->transform().localPosition = cameraAt;
    rootCamera->transform().localRotation = turned;
    auto parent = SceneObject::Create("rig");
    parent->transform().localPosition = c.position;
    parent->transform().localRotation = Quaternion::FromEuler(c.euler);
    parent->transform().localScale = {c.scale, c.scale, c.scale};
    auto childCamera = SceneObject::Create("child camera", *parent);
    childCamera->transform().SetPosition(cameraAt);
    childCamera->transform().SetRotation(turned);

    CameraShakeMotion onRoot, onChild;
    onRoot.SetUp(rootCamera->transform(), shakerAt, 100);
    onChild.SetUp(childCamera->transform(), shakerAt, 100);
    EXPECT_NE(onChild.randomStart, onRoot.randomStart);  // each set-up draws its own noise offset
    onChild.randomStart = onRoot.randomStart;
    float leastTurn = 1;
    for (int step = 0; step < 30; ++step) {
      onRoot.Step(rootCamera->transform(), settings, 1.0f / 60);
      onChild.Step(childCamera->transform(), settings, 1.0f / 60);
      ExpectNear(childCamera->transform().position(), rootCamera->transform().position(), 1e-4f);
      EXPECT_GT(std::fabs(Quaternion::Dot(childCamera->transform().rotation(), rootCamera->transform().rotation())),
                0.99999f)
          << "step " << step;
      leastTurn = std::min(leastTurn, std::fabs(Quaternion::Dot(rootCamera->transform().rotation(), turned)));
    }
    EXPECT_LT(leastTurn, 0.99999f);  // it really turned
    EXPECT_GT(Vector3::Distance(rootCamera->transform().position(), cameraAt), 1e-3f);  // it really moved
  }
}

// The camera's sway and turn follow the plain formulas, sin(time * speed) along the direction, the
// jitter from the noise at randomStart + t * speed / 10 and the rotation of originalCamRotation +
// oldRotation, whatever the base, the speed and a turn from outside in the middle of the shake (which
// becomes the new base).
TEST_F(CameraShakeMotionPoseTest, TheStepMatchesThePlainFormulasForAnyBaseAndSpeed) {
  const AnimationCurve flat = AnimationCurve::Eased(0, 1, 1, 1);
  constexpr float dt = 1.0f / 60, duration = 2, magnitude = 4, rotationDamper = 2;
  for (Vector3 base : {Vector3{}, Vector3{10, 20, 30}, Vector3{80, 200, 350}, Vector3{300, 5, 179}})
    for (float speed : {22.0f, 80.0f, 300.0f}) {
      SCOPED_TRACE(testing::Message() << base.x << "," << base.y << "," << base.z << " speed " << speed);
      const CameraShakeSettings settings{&flat, duration, speed, magnitude, rotationDamper};
      auto camera = SceneObject::Create("camera");
      camera->transform().localRotation = Quaternion::FromEuler(base);
      CameraShakeMotion motion;
      motion.SetUp(camera->transform(), camera->transform().TransformPoint({0, 0, 16}), 1e9f);
      EXPECT_GE(motion.randomStart, -1000.0f);
      EXPECT_LE(motion.randomStart, 1000.0f);
      const Vector3 direction = motion.direction;
      for (int step = 0; step < 60; ++step) {
        if (step == 30) camera->transform().localRotation = Quaternion::FromEuler(base + Vector3{0, 40, 0});
        const Vector3 before = camera->transform().position();
        motion.Step(camera->transform(), settings, dt);
        const float sway = std::sin(motion.time * speed);
        ExpectNear(camera->transform().position() - before, direction * (dt * sway * magnitude * -0.5f), 1e-6f);
        const float p = motion.randomStart + motion.elapsed / duration * speed / 10;
        const float k = magnitude * sway * rotationDamper;
        const Vector3 jitter{(2 * Noise::Perlin(p + 1000, p + 1000) - 1 + 0.5f) * k,
                             (2 * Noise::Perlin(p, 0) - 1 + 0.3f) * k, (2 * Noise::Perlin(0, p) - 1 + 0.3f) * k};
        ExpectNear(motion.oldRotation, jitter, 1e-4f);
        const Quaternion plain = Quaternion::FromEuler(motion.originalCamRotation + motion.oldRotation);
        const Quaternion set = camera->transform().rotation();
        EXPECT_NEAR(set.x, plain.x, 2e-6f) << "step " << step;
        EXPECT_NEAR(set.y, plain.y, 2e-6f);
        EXPECT_NEAR(set.z, plain.z, 2e-6f);
        EXPECT_NEAR(set.w, plain.w, 2e-6f);
      }
    }
}

// A step at the end of the shake (elapsed equal to the duration) reads the curve at 1, where this
// stepped curve drops from 5 to 0, so nothing turns, for every duration, also those whose inverse
// times the duration rounds to just under 1 (a step by the inverse would miss the end there).
TEST_F(CameraShakeMotionPoseTest, TheStepAtTheEndReadsTheCurvesLastValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const AnimationCurve stepped({{0, 5, 0, inf}, {1, 0, 0, 0}});
  auto camera = SceneObject::Create("camera");
  int roundedUnder = 0;
  for (int i = 1; i <= 1000; ++i) {
    const float duration = static_cast<float>(i) * 0.0137f;
    roundedUnder += duration * (1 / duration) < 1;
    CameraShakeMotion motion;
    motion.SetUp(camera->transform(), {0, 0, 10}, 1e9f);
    motion.elapsed = duration;
    motion.time = 0.05f;  // a sway well away from 0
    motion.Step(camera->transform(), {&stepped, duration, 22, 1, 2}, 0);
    EXPECT_EQ(motion.oldRotation, Vector3{}) << duration;
  }
  EXPECT_GT(roundedUnder, 0);  // the grid holds the durations that need the care
}

}  // namespace
