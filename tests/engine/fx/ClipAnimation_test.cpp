/*
 * Checks the clock of clip playback: how far each state moves per frame, where it wraps or stops,
 * and which state plays. Frames and Step from the fixture drive the time, so a state's time is the
 * sum of frame time multiplied by its speed.
 */
#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/fx/ClipAnimation.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class ClipAnimationTest : public EngineTest {};

TEST_F(ClipAnimationTest, PlayingStatesAdvanceByTheirOwnSpeed) {
  auto animation = SceneObject::Create("model")->Attach<ClipAnimation>();
  animation->AddClip("swim", 2.0f, true);
  animation->AddClip("die", 1.0f, false);
  ASSERT_TRUE(animation->Play("swim"));
  animation->State("swim")->speed = 2;
  Frames(3, 0.25);
  // 3 frames * 0.25 s * speed 2 = 1.5.
  EXPECT_FLOAT_EQ(animation->State("swim")->time, 1.5f);
  Step(0.5);  // 2.5 wraps to 0.5
  EXPECT_FLOAT_EQ(animation->State("swim")->time, 0.5f);
  EXPECT_FLOAT_EQ(animation->State("die")->time, 0.0f);

  ASSERT_TRUE(animation->Play("die"));
  // Playing one clip stops the one that played before.
  EXPECT_FALSE(animation->State("swim")->playing);
  animation->State("die")->speed = 0.5f;
  Frames(3, 0.5);  // 0.75 of 1 second
  EXPECT_TRUE(animation->isPlaying());
  Step(1.0);
  // 0.75 + 1.0 * 0.5 would be 1.25; a clip that does not loop is held at its length and stops.
  EXPECT_FLOAT_EQ(animation->State("die")->time, 1.0f);
  EXPECT_FALSE(animation->isPlaying());
  EXPECT_FALSE(animation->Play("missing"));
}

TEST_F(ClipAnimationTest, TemplateClipsBecomeStatesAndTheFirstPlaysOnItsFirstFrame) {
  auto object = BuildObjectTree(nlohmann::json::parse(R"({"name": "model", "components": [
      {"type": "ClipAnimation", "fields": {"clips": ["idle", "hit"]}}]})"),
                                nullptr);
  ASSERT_TRUE(object != nullptr);
  auto animation = object->Find<ClipAnimation>();
  ASSERT_EQ(animation->states().size(), 2u);
  EXPECT_EQ(animation->states()[1].name, "hit");
  // Building the tree only creates the states; the first clip starts with the first frame.
  EXPECT_FALSE(animation->isPlaying());
  Step(0.1);
  EXPECT_TRUE(animation->State("idle")->playing);
}

}  // namespace
