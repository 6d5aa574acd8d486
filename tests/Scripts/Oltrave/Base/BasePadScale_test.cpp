/*
 * Checks that BasePadScale enlarges backgrounds and sets up a CanvasScaler on canvases according
 * to the screen's shape, and that it follows later changes. A component applies its type when it
 * wakes. On its first frame it subscribes to FoldableScreenManager's onResolutionChanged, provided
 * a manager exists by then. Tests about following therefore create the manager, place the
 * components, run a frame and then report a new size.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/BasePadScale.h"
#include "Scripts/Oltrave/Base/FoldableScreenManager.h"
#include "engine/core/SceneObject.h"
#include "engine/io/BuiltinResources.h"
#include "engine/player/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

using Type = BasePadScale::BasePadScaleType;

class BasePadScaleTest : public EngineTest {
 protected:
  // A component of that type on an object placed at scale, woken after its type is set.
  Ref<BasePadScale> Place(Type type, Vector3 scale = Vector3::One()) {
    auto object = SceneObject::Create("pad");
    object->transform().localScale = scale;
    // Attaching to an inactive object holds back the wake until ScaleType is set. On an active
    // object the component would wake with its default type and apply the wrong scaling.
    object->Activate(false);
    auto pad = object->Attach<BasePadScale>();
    pad->ScaleType = type;
    object->Activate(true);
    return pad;
  }
  Ref<FoldableScreenManager> MakeManager() {
    return SceneObject::Create("FoldableScreenManager")->Attach<FoldableScreenManager>();
  }
  // The new size must be in Screen before the manager is told. The frames that follow give the
  // change time to reach the followers, so callers can check results right after this returns.
  void Report(FoldableScreenManager& manager, int width, int height) {
    Screen::SetScreen(width, height);
    manager.OnMobileScreenChanged();
    Frames(30, 0.01);
  }
};

// No manager exists and no frame is run, so these results come from the wake alone. Match 0 fits
// the width, match 1 the height.
TEST_F(BasePadScaleTest, APadScreenScalesABackgroundAndFitsACanvasToItsWidth) {
  Screen::SetScreen(2048, 1536);
  auto bg = Place(Type::Bg);
  Vector3 s = bg->transform().localScale;
  EXPECT_FLOAT_EQ(s.x, 1.3333333f);
  EXPECT_FLOAT_EQ(s.y, 1.3333333f);
  EXPECT_FLOAT_EQ(s.z, 1.3333333f);
  auto canvas = Place(Type::Canvas);
  auto scaler = canvas->Find<CanvasScaler>();
  ASSERT_TRUE(scaler != nullptr);
  EXPECT_EQ(scaler->mode, CanvasScaler::Mode::FitReference);
  EXPECT_EQ(scaler->match, 0.0f);
}

TEST_F(BasePadScaleTest, AWideScreenLeavesABackgroundAndFitsACanvasToItsHeight) {
  Screen::SetScreen(1920, 1080);
  auto bg = Place(Type::Bg, {2, 3, 4});
  EXPECT_EQ(bg->transform().localScale, (Vector3{2, 3, 4}));
  auto canvas = Place(Type::Canvas);
  auto scaler = canvas->Find<CanvasScaler>();
  ASSERT_TRUE(scaler != nullptr);
  EXPECT_EQ(scaler->match, 1.0f);
  EXPECT_EQ(scaler->referenceSize, (Vector2{1920, 1080}));
  EXPECT_EQ(canvas->sceneObject().components().size(), 3u);  // transform, pad scale, one scaler
  // Applying again must find the scaler added at wake; adding another would raise the component
  // count to 4.
  canvas->OnScreenChange();
  EXPECT_EQ(canvas->sceneObject().components().size(), 3u);  // the scaler is reused
}

TEST_F(BasePadScaleTest, AFollowerReturnsToItsPlacedScaleWhenThePadFoldsAway) {
  Screen::SetScreen(1920, 1080);
  auto manager = MakeManager();
  auto bg = Place(Type::Bg, {2, 2, 2});
  auto canvas = Place(Type::Canvas);
  // The manager has to exist before this frame, as subscribing happens in it.
  Step();  // first frame: they start following
  Report(*manager, 2048, 1536);
  EXPECT_FLOAT_EQ(bg->transform().localScale.x, 2 * 1.3333333f);
  EXPECT_EQ(canvas->Find<CanvasScaler>()->match, 0.0f);
  Report(*manager, 1920, 1080);
  // The scale is computed from the placed value and not from the current one: 2 becomes 2.667 on
  // the pad and then exactly 2 again. Working from the current scale would let changes pile up.
  EXPECT_EQ(bg->transform().localScale, (Vector3{2, 2, 2}));
  EXPECT_EQ(canvas->Find<CanvasScaler>()->match, 1.0f);
}

TEST_F(BasePadScaleTest, OneStartedBeforeTheManagerAppliesOnceAndNeverFollows) {
  Screen::SetScreen(1920, 1080);
  auto bg = Place(Type::Bg);
  // The first frame passes with no manager to subscribe to, and it is not looked for again. The
  // later pad size leaves the scale at 1.
  Step();
  auto manager = MakeManager();
  Report(*manager, 2048, 1536);
  EXPECT_EQ(bg->transform().localScale, Vector3::One());
}

TEST_F(BasePadScaleTest, ADestroyedFollowerStopsListening) {
  auto manager = MakeManager();
  auto bg = Place(Type::Bg);
  Step();
  EXPECT_EQ(manager->onResolutionChanged.count(), 1u);
  DestroyNow(&bg->sceneObject());
  // The subscription must end with the object, or the next report would call into a destroyed
  // component.
  EXPECT_EQ(manager->onResolutionChanged.count(), 0u);
  Report(*manager, 2048, 1536);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(BasePadScaleTest, AnUnknownTypeIsReportedAtWakeAndAtEveryChange) {
  auto manager = MakeManager();
  // Casting 7 gives a value outside the named types. The error at wake is logged, yet the
  // component still goes on to follow the manager.
  Place(static_cast<Type>(7));
  Step();
  EXPECT_TRUE(log.Has(LogLevel::Exception, "BasePadScale: scale type 7 is not implemented"));
  // Clearing drops the report made at wake, so the count of 1 belongs to the screen change alone.
  log.Clear();
  Report(*manager, 2048, 1536);
  EXPECT_EQ(log.Count("BasePadScale: scale type 7 is not implemented"), 1u);
}

TEST_F(BasePadScaleTest, ATemplateChoosesTheType) {
  Screen::SetScreen(2048, 1536);
  // The template stores the enum as its number, 1 being Canvas. The field must be filled in before
  // the wake, because the scaler is expected straight after Spawn without a frame.
  temp.Write("resources/ui.template", R"({"name": "ui", "components": [{"type": "BasePadScale", "fields": {"ScaleType": 1}}]})");
  auto root = BuiltinResources::LoadTemplate("ui")->Spawn();
  EXPECT_EQ(root->Find<BasePadScale>()->ScaleType, Type::Canvas);
  ASSERT_TRUE(root->Find<CanvasScaler>() != nullptr);
  EXPECT_EQ(root->Find<CanvasScaler>()->match, 0.0f);
}

}  // namespace
