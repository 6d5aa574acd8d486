/*
 * Tests the widget that draws a skeleton inside the UI, from the size computed for it to the
 * material it puts in place of the skeleton's own. Init reads the local scale for width and
 * height, takes the primary material from the skeleton data and registers an override for it.
 * Restore undoes the override and clears the initialised marker, so Init may run again. A setting
 * written before the controller starts makes the widget work on the primary material directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EffectTest.h"
#include "effects/ui/UIParticle_Skeleton.h"
#include "engine/io/Prefs.h"

namespace effects_test {
namespace {

struct SizeCase {
  float scale;
  int size;
};

// The result is 2 / scale with the fraction dropped: 2 / 0.3 is about 6.67 and gives 6, while 2 /
// 3 gives 0. The division has to stay in float: 0.1f is slightly more than 0.1, so in double the
// quotient is about 19.9999997 and would truncate to 19 instead of 20. A negative quotient such as
// 2 / -0.5 = -4 is raised to 0.
TEST(UIParticleSkeletonSize, WholePartOfTwoOverTheScaleWithTheEdgesDefined) {
  const float inf = std::numeric_limits<float>::infinity();
  const SizeCase cases[] = {
      {0.5f, 4}, {0.25f, 8}, {3, 0}, {1, 2}, {0.3f, 6}, {2, 1},        // the plain quotient, truncated
      {0.1f, 20}, {0.2f, 10}, {0.4f, 5}, {0.05f, 40},                  // in the scale's own precision
      {0, 2},    {-0.0f, 2}, {1e-12f, 2}, {std::nanf(""), 2},          // no finite 32-bit quotient: minimum
      {-0.5f, 0}, {-3, 0},   {inf, 0},   {-inf, 0},
  };
  for (const SizeCase& c : cases) {
    // Adds the scale to a failure message, since all cases share one expectation.
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(UIParticle_Skeleton::SizeForScale(c.scale), c.size);
  }
}

class UIParticleSkeletonTest : public EffectTest {};

TEST_F(UIParticleSkeletonTest, InitSizesTheWidgetAndMapsThePrimaryMaterialToItsCopy) {
  MakeRoot();
  auto primary = Mat("primary", 3100);
  auto rig = Skeleton(*root, "rig", primary);
  // The axes are sized separately: 2 / 0.5 = 4 for the width and 2 / 0.25 = 8 for the height.
  rig->transform().localScale = {0.5f, 0.25f, 1};
  auto w = rig->sceneObject().Attach<UIParticle_Skeleton>();
  w->Init(rig, false);
  EXPECT_EQ(w->width(), 4);
  EXPECT_EQ(w->height(), 8);
  EXPECT_EQ(w->OriginRenderQueue(), 3100);
  EXPECT_FALSE(w->material() == primary);
  EXPECT_TRUE(rig->MaterialFor(primary) == w->material());
  // The override is only a mapping until the skeleton updates; after this step the mesh renderer
  // holds the copy.
  Step();
  EXPECT_TRUE(rig->sceneObject().Find<MeshRenderer>()->slotMaterial() == w->material());

  w->Restore();
  EXPECT_EQ(rig->overrideCount(), 0u);
  EXPECT_TRUE(w->material());  // the widget material stays
  w->Init(rig, false);         // the marker was cleared: initialises again
  EXPECT_FALSE(log.Has("已经初始化过了，请不要重新初始化！"));
  // This second Init comes without a Restore in between, so it is refused with an error, unlike
  // the one above.
  w->Init(rig, false);
  EXPECT_TRUE(log.Has(LogLevel::Error, "已经初始化过了，请不要重新初始化！"));
}

TEST_F(UIParticleSkeletonTest, ScaleThreeGivesZeroByZeroAndScaleZeroTheMinimum) {
  MakeRoot();
  auto big = Skeleton(*root, "big", Mat("a"));
  big->transform().localScale = {3, 3, 1};
  auto flat = Skeleton(*root, "flat", Mat("b"));
  // An x scale of 0 has no finite quotient and takes the minimum 2; the y scale of 1 reaches the
  // same 2 by plain division.
  flat->transform().localScale = {0, 1, 1};
  auto wb = big->sceneObject().Attach<UIParticle_Skeleton>();
  wb->Init(big, false);
  auto wf = flat->sceneObject().Attach<UIParticle_Skeleton>();
  wf->Init(flat, false);
  EXPECT_EQ(wb->width(), 0);
  EXPECT_EQ(wb->height(), 0);
  EXPECT_EQ(wf->width(), 2);
  EXPECT_EQ(wf->height(), 2);
}

TEST_F(UIParticleSkeletonTest, DataWithoutAtlasMaterialLogsAndLeavesTheWidgetWithoutMaterial) {
  MakeRoot();
  auto rig = Skeleton(*root, "broken", {});
  auto w = rig->sceneObject().Attach<UIParticle_Skeleton>();
  w->Init(rig, false);
  EXPECT_TRUE(log.Has(LogLevel::Error, "UIParticle_Skeleton on broken: the skeleton data has no atlas with a primary material"));
  EXPECT_FALSE(w->material());
  EXPECT_FALSE(w->IsInited());
  // The first failure left the widget uninitialised, so Init can be called again here. The log is
  // cleared first, so the count of 1 belongs to the empty atlas list alone.
  rig->data->atlases.clear();
  log.Clear();
  w->Init(rig, false);
  EXPECT_EQ(log.CountPrefix("UIParticle_Skeleton on broken"), 1u);
}

TEST_F(UIParticleSkeletonTest, OriginModeUsesThePrimaryMaterialAndRestoreSetsComparisonAlways) {
  // The setting has to be stored before the controller is created and stepped, because it decides
  // whether the widget gets a copy or the primary material.
  Prefs::SetText("develop_particle_env", "True");
  MakeRoot();
  auto primary = Mat("primary");
  auto rig = Skeleton(*root, "rig", primary);
  auto ctl = Control();
  Step();
  auto w = rig->sceneObject().Find<UIParticle_Skeleton>();
  EXPECT_TRUE(w->material() == primary);
  EXPECT_EQ(primary->GetInt("_StencilComp"), 0);  // the controller's stencil test is off
  // There is no copy to drop in this mode, so Restore has to reset the comparison on the shared
  // primary material itself, from 0 to 8.
  w->Restore();
  EXPECT_EQ(primary->GetInt("_StencilComp"), 8);
}

TEST_F(UIParticleSkeletonTest, StencilNeedsTheRigAndAMaterial) {
  MakeRoot();
  auto rig = Skeleton(*root, "rig", Mat("p"));
  auto w = rig->sceneObject().Attach<UIParticle_Skeleton>();
  w->SetMaterial(Mat("loose"));
  // The loose material alone is not enough: without a skeleton the call returns with the material
  // untouched, and the property is not even created.
  w->EnableStencilTest(3, 4);  // no rig yet
  EXPECT_FALSE(w->material()->HasInt(UIParticle_Base::StencilRef));
  w->SetMaterial({});
  w->Init(rig, false);
  w->EnableStencilTest(3, 4);
  EXPECT_EQ(w->material()->GetInt("_StencilRef"), 3);
  EXPECT_EQ(w->material()->GetInt("_StencilComp"), 4);
  // Disabling only sets the comparison to 0. The reference value 3 stays, so a reader must not
  // take it as a sign that the test is on.
  w->DisableStencilTest();
  EXPECT_EQ(w->material()->GetInt("_StencilComp"), 0);
  EXPECT_EQ(w->material()->GetInt("_StencilRef"), 3);
}

}  // namespace
}  // namespace effects_test
