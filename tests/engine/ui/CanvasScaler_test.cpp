/*
 * Checks how CanvasScaler turns the screen size into a scale factor, and how its fields are read
 * from a template. Factor goes by the Screen and the fields as they are when it is called, so one
 * scaler serves the whole table of cases.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/io/BuiltinResources.h"
#include "engine/player/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class CanvasScalerTest : public EngineTest {};

TEST_F(CanvasScalerTest, FactorFollowsTheMatchedSide) {
  struct Case {
    int width, height;
    CanvasScaler::Mode mode;
    float match;
    float factor;
  };
  // The factors imply a default reference of 1920 x 1080: 3840 wide gives 2, 540 high gives 0.5. A
  // match of 0.5 blends their logarithms, so 2 and 0.5 make 1, where a plain average would make
  // 1.25.
  const Case cases[] = {
      {3840, 2160, CanvasScaler::Mode::PixelSize, 0, 1},
      {3840, 2160, CanvasScaler::Mode::FitReference, 0, 2},
      {3840, 1080, CanvasScaler::Mode::FitReference, 0, 2},
      {3840, 1080, CanvasScaler::Mode::FitReference, 1, 1},
      {3840, 540, CanvasScaler::Mode::FitReference, 0.5f, 1},  // log blend of 2 and 0.5
      {3840, 1080, CanvasScaler::Mode::FitReference, 7, 1},    // clamped to the height
      {0, 1080, CanvasScaler::Mode::FitReference, 0, 1},       // no screen yet
  };
  auto scaler = SceneObject::Create("canvas")->Attach<CanvasScaler>();
  for (const Case& c : cases) {
    Screen::SetScreen(c.width, c.height);
    scaler->mode = c.mode;
    scaler->match = c.match;
    EXPECT_FLOAT_EQ(scaler->Factor(), c.factor) << c.width << "x" << c.height << " match " << c.match;
  }
}

TEST_F(CanvasScalerTest, ATemplateSetsItsFieldsAndABadModeIsRefused) {
  temp.Write("resources/ui.template", R"({"name": "ui", "components": [{"type": "CanvasScaler", "fields":
      {"mode": 1, "referenceSize": [1280, 720], "match": 0.25}}],
      "children": [{"name": "bad", "components": [{"type": "CanvasScaler", "fields": {"mode": 9}}]}]})");
  auto root = BuiltinResources::LoadTemplate("ui")->Spawn();
  auto scaler = root->Find<CanvasScaler>();
  EXPECT_EQ(scaler->mode, CanvasScaler::Mode::FitReference);
  EXPECT_EQ(scaler->referenceSize, (Vector2{1280, 720}));
  EXPECT_FLOAT_EQ(scaler->match, 0.25f);
  // A refused value leaves the field at its default and the rest of the tree still loads, so a bad
  // mode is reported only in the log.
  EXPECT_EQ(root->FindChild("bad")->Find<CanvasScaler>()->mode, CanvasScaler::Mode::PixelSize);
  EXPECT_TRUE(log.Has(LogLevel::Error, "template: bad value of CanvasScaler.mode: mode 9 is not 0 or 1"));
}

}  // namespace
