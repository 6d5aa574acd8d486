#include <gtest/gtest.h>

#include "effects/scene/AniSpeedControl.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ClipAnimation.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class AniSpeedControlTest : public EngineTest {
 protected:
  // A model with the control on its root and the animation on a child, plus a second animation
  // further down that is not the first one found.
  AniSpeedControlTest() {
    auto root = SceneObject::Create("model");
    auto body = SceneObject::Create("body", *root);
    animation = body->Attach<ClipAnimation>();
    animation->AddClip("swim", 1, true);
    animation->AddClip("turn", 1, true);
    other = SceneObject::Create("fin", *body)->Attach<ClipAnimation>();
    other->AddClip("flap", 1, true);
    control = root->Attach<AniSpeedControl>();
  }
  std::vector<float> Speeds() const {
    std::vector<float> speeds;
    for (const ClipState& state : animation->states()) speeds.push_back(state.speed);
    return speeds;
  }
  Ref<ClipAnimation> animation, other;
  Ref<AniSpeedControl> control;
};

TEST_F(AniSpeedControlTest, TheWantedSpeedIsAppliedOnTheFirstFrame) {
  control->m_fAniSetSpeed = 0.5f;
  EXPECT_EQ(Speeds(), (std::vector<float>{1, 1}));
  Step();
  EXPECT_EQ(Speeds(), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(control->m_fAniUseSpeed, 0.5f);
  // Only the first animation found below the control is driven; the one further down keeps its
  // speed.
  EXPECT_EQ(other->State("flap")->speed, 1.0f);
}

// The first step settles the recorded speed at 1. Then 1.0005 differs by 0.0005 and is ignored
// however many frames pass, while 1.002 differs by 0.002 and is applied on the next frame.
TEST_F(AniSpeedControlTest, OnlyAChangeAboveOneThousandthIsApplied) {
  Step();
  control->m_fAniSetSpeed = 1.0005f;
  Frames(3);
  EXPECT_EQ(Speeds(), (std::vector<float>{1, 1}));
  EXPECT_EQ(control->m_fAniUseSpeed, 1.0f);
  control->m_fAniSetSpeed = 1.002f;
  EXPECT_EQ(Speeds(), (std::vector<float>{1, 1}));
  Step();
  EXPECT_EQ(Speeds(), (std::vector<float>{1.002f, 1.002f}));
  EXPECT_EQ(control->m_fAniUseSpeed, 1.002f);
}

// The wanted speed reaches an animation added after the first frame, also when it equals the speed
// recorded as applied.
TEST_F(AniSpeedControlTest, AnAnimationAddedLaterGetsTheWantedSpeed) {
  for (float wanted : {3.0f, 1.0f}) {
    auto lone = SceneObject::Create("lone");
    auto control = lone->Attach<AniSpeedControl>();
    control->m_fAniSetSpeed = wanted;
    control->m_fAniUseSpeed = 1;
    Frames(2);
    EXPECT_EQ(control->m_fAniUseSpeed, 1.0f) << wanted;  // nothing applied yet
    auto late = SceneObject::Create("late", *lone)->Attach<ClipAnimation>();
    late->AddClip("swim", 1, true);
    late->State("swim")->speed = 2;
    Step();
    EXPECT_EQ(late->State("swim")->speed, wanted);
    EXPECT_EQ(control->m_fAniUseSpeed, wanted);
    // Applied once: a speed set by other code afterwards stays.
    late->State("swim")->speed = 2;
    Step();
    EXPECT_EQ(late->State("swim")->speed, 2.0f) << wanted;
  }
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
