/*
 * Checks a widget's own state: its draw call and the event for it, its size limits, the panel it
 * belongs to and the texture it shows. Panel membership changes as soon as objects are attached,
 * disabled or destroyed, while a draw call is gained only in a Step.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/DrawCall.h"

using namespace engine;

namespace {

class WidgetTest : public ui_test::UiFixture {};

// Exposes the protected direct size setter.
class Placeholder : public Widget {
 public:
  void StoreOnePixel() { StoreSize(1, 1); }
};

TEST_F(WidgetTest, DrawCallSetterRaisesTheEventOnlyOnARealChange) {
  Ref<DrawCall> x = DrawCall::Take("x");
  Ref<DrawCall> y = DrawCall::Take("y");
  Ref<DrawCall> dead = DrawCall::Take("dead");
  struct Case {
    const char* name;
    Ref<DrawCall> current;
    Ref<DrawCall> next;
    bool event;
  };
  auto w = AddWidget("w", 0, "");
  // Destroys the object but keeps the reference, which gives the case of a draw call that was set
  // and has since died. It counts as none, so going from it to none raises no event.
  DestroyNow(&dead->sceneObject());
  const Case cases[] = {
      {"none -> none", {}, {}, false},       {"x -> x", x, x, false},      {"x -> y", x, y, true},
      {"x -> none", x, {}, true},            {"none -> x", {}, x, true},   {"dead -> none", dead, {}, false},
  };
  for (const Case& c : cases) {
    // Without a handler, bringing the widget to the case's starting state is not counted.
    w->onDrawCallChanged = nullptr;
    w->SetDrawCall(c.current);
    int calls = 0;
    // Starts as a real draw call, so an event that carries none has to overwrite it.
    Ref<DrawCall> seen = x;
    w->onDrawCallChanged = [&](const Ref<DrawCall>& dc) {
      ++calls;
      seen = dc;
    };
    w->SetDrawCall(c.next);
    EXPECT_EQ(calls, c.event ? 1 : 0) << c.name;
    if (c.event) {
      EXPECT_EQ(seen, c.next) << c.name;
    }
    EXPECT_EQ(w->drawCall(), c.next) << c.name;
  }
}

TEST_F(WidgetTest, SizeIsHeldAtTheMinimumUnlessStoredDirectly) {
  auto w = SceneObject::Create("w", *root)->Attach<Placeholder>();
  // Both a small and a negative size end at kMinSize; StoreSize skips that limit and keeps 1 by 1.
  w->SetWidth(1);
  w->SetHeight(-5);
  EXPECT_EQ(w->width(), Widget::kMinSize);
  EXPECT_EQ(w->height(), Widget::kMinSize);
  w->StoreOnePixel();
  EXPECT_EQ(w->width(), 1);
  EXPECT_EQ(w->height(), 1);
}

TEST_F(WidgetTest, JoinsTheNearestPanelAndLeavesItWhenDisabledOrDestroyed) {
  auto inner = SceneObject::Create("inner", *root);
  auto innerPanel = inner->Attach<Panel>();
  auto outer = AddWidget("outer", 0, "a");
  // Has two panels above it and joins the closer one.
  auto nested = AddWidget("nested", 0, "a", inner.get());
  EXPECT_EQ(outer->panel(), panel);
  EXPECT_EQ(nested->panel(), innerPanel);
  Step();
  ASSERT_TRUE(outer->drawCall());

  outer->SetEnabled(false);
  EXPECT_TRUE(outer->drawCall() == nullptr);
  EXPECT_TRUE(outer->panel() == nullptr);
  EXPECT_EQ(panel->widgets().size(), 0u);

  Step();
  ASSERT_TRUE(nested->drawCall());
  DestroyNow(nested);
  EXPECT_EQ(innerPanel->widgets().size(), 0u);
}

TEST_F(WidgetTest, APanelAddedLaterAdoptsTheWidgetsBelowIt) {
  auto holder = SceneObject::Create("holder");
  auto w = SceneObject::Create("w", *holder)->Attach<Widget>();
  w->SetMaterial(Mat("a"));
  // No panel lies above the widget yet; attaching one to its parent must find it without the
  // widget doing anything.
  EXPECT_TRUE(w->panel() == nullptr);
  auto late = holder->Attach<Panel>();
  EXPECT_EQ(w->panel(), late);
  Step();
  EXPECT_TRUE(w->drawCall());
}

TEST_F(WidgetTest, MainTextureComesFromTheMaterialUnlessTheWidgetHasItsOwn) {
  auto w = AddWidget("w", 0, "a");
  Ref<Texture> atlas = Texture::Create("atlas", 8, 8);
  Ref<Texture> own = Texture::Create("own", 4, 4);
  Mat("a")->SetMainTexture(atlas);
  EXPECT_EQ(w->mainTexture(), atlas);
  w->SetMainTexture(own);
  EXPECT_EQ(w->mainTexture(), own);
}

}  // namespace
