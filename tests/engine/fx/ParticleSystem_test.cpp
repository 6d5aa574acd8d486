/*
 * Checks the two ways a particle system's time moves: by explicit AdvanceBy calls, which can carry
 * child systems along, and by frame time while it plays.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleSystem.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

using ParticleSystemTest = EngineTest;

TEST_F(ParticleSystemTest, AdvanceRecordsItsArgumentsAndStepsChildrenOnlyWhenAsked) {
  auto root = SceneObject::Create("fx");
  auto child = SceneObject::Create("sparks", *root);
  child->Activate(false);  // an inactive child system is stepped all the same
  auto ps = root->Attach<ParticleSystem>();
  auto sub = child->Attach<ParticleSystem>();
  // Both systems play from the start, so they are stopped to show that AdvanceBy moves a stopped
  // system too.
  ps->Stop();
  sub->Stop();

  ps->AdvanceBy(0.25f, true, false);
  EXPECT_EQ(ps->advanceCount(), 1);
  EXPECT_FLOAT_EQ(ps->lastAdvance().seconds, 0.25f);
  EXPECT_TRUE(ps->lastAdvance().withChildren);
  EXPECT_FALSE(ps->lastAdvance().restart);
  EXPECT_FLOAT_EQ(ps->time(), 0.25f);
  EXPECT_FLOAT_EQ(sub->time(), 0.25f);
  EXPECT_EQ(sub->advanceCount(), 0);  // only the call it was asked is recorded

  ps->AdvanceBy(0.5f, false, false);
  EXPECT_FLOAT_EQ(ps->time(), 0.75f);
  // Without the children flag the child stays at 0.25 while the parent goes from 0.25 to 0.75.
  EXPECT_FLOAT_EQ(sub->time(), 0.25f);

  ps->AdvanceBy(0.1f, true, true);  // restart: from 0
  EXPECT_FLOAT_EQ(ps->time(), 0.1f);
  // The restart reaches the child as well: it too counts 0.1 from 0, not from 0.25.
  EXPECT_FLOAT_EQ(sub->time(), 0.1f);
}

TEST_F(ParticleSystemTest, PlaysFromWakeOnFrameTimeAndAOneShotEndsAtItsDuration) {
  auto obj = SceneObject::Create("fx");
  auto ps = obj->Attach<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());
  ps->looping = false;
  ps->duration = 1;
  Frames(3, 0.25);
  EXPECT_NEAR(ps->time(), 0.75f, 1e-5);
  // Two more frames would reach 1.25, so the end has to clamp the time to the duration of 1 and
  // stop the system.
  Frames(2, 0.25);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 1.0f);
  ps->AdvanceBy(-1, false, false);  // a bad step moves nothing
  EXPECT_FLOAT_EQ(ps->time(), 1.0f);
}

}  // namespace
