/*
 * Tests the widgets that draw ordinary renderers within a UI panel's order. On being enabled a
 * widget collects the renderers below it; when the panel's update gives it a draw call, the queue
 * of that draw call is written to their materials and the sorting order to the renderers. Sharing
 * decides whether the shared materials or copies owned by the renderer are written. The tests step
 * the engine to let the panel deliver draw calls, or hand one over directly when no panel is
 * wanted.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "EffectTest.h"
#include "effects/ui/UI3DParticle.h"
#include "effects/ui/UIParticle.h"
#include "effects/ui/UIParticleNew.h"
#include "effects/ui/UIParticleSortOrder.h"

namespace effects_test {
namespace {

// The helper fills own and child, so a test that calls Effect twice would lose the first pair of
// references.
class UIParticleTest : public EffectTest {
 protected:
  // An effect object under the panel with a renderer of its own and one child renderer.
  SceneObject& Effect(const char* name = "fx") {
    auto& obj = *SceneObject::Create(name, *ui);
    own = obj.Attach<MeshRenderer>();
    own->SetSlotMaterials({Mat(std::string(name) + "_own")});
    // The child has two slots, which lets a test tell a write to the main material from a write to
    // every slot.
    child = Plain(obj, std::string(name) + "_child", {Mat(std::string(name) + "_c0"), Mat(std::string(name) + "_c1")});
    return obj;
  }
  Ref<MeshRenderer> own;
  Ref<MeshRenderer> child;
};

TEST_F(UIParticleTest, EnablingFiveTimesKeepsEachRendererOnce) {
  SceneObject& fx = Effect();
  auto w = fx.Attach<UIParticle>();
  // Each round collects again, so the list has to be rebuilt and not appended to; otherwise five
  // rounds would leave duplicates of both renderers.
  for (int i = 0; i < 5; ++i) {
    w->SetEnabled(false);
    w->SetEnabled(true);
  }
  ASSERT_EQ(w->RenderList().size(), 2u);
  EXPECT_TRUE(w->RenderList()[0] == own);
  EXPECT_TRUE(w->RenderList()[1] == child);
}

TEST_F(UIParticleTest, CollectsActiveRenderersAndLeavesANestedWidgetsObjectToIt) {
  SceneObject& fx = Effect();
  auto hidden = Plain(fx, "hidden", {Mat("h")});
  // An inactive object is left out of the collection, which is why "hidden" is in neither list
  // below.
  hidden->sceneObject().Activate(false);
  child->sceneObject().Attach<UIParticle>();
  auto grandchild = Plain(child->sceneObject(), "grandchild", {Mat("g")});
  auto outer = fx.Attach<UIParticle>();
  auto inner = child->sceneObject().Find<UIParticle>();
  // The inner widget was enabled before the grandchild existed, so its list has to be refreshed.
  inner->SetEnabled(false);
  inner->SetEnabled(true);  // collect again with the grandchild in place
  ASSERT_EQ(outer->RenderList().size(), 2u);
  EXPECT_TRUE(outer->RenderList()[0] == own);
  // Only the object that carries the nested widget is skipped, not the branch under it. The
  // grandchild is therefore in both lists.
  EXPECT_TRUE(outer->RenderList()[1] == grandchild);
  ASSERT_EQ(inner->RenderList().size(), 2u);
  EXPECT_TRUE(inner->RenderList()[0] == child);
  EXPECT_TRUE(inner->RenderList()[1] == grandchild);
}

TEST_F(UIParticleTest, GivesThePanelSortingOrderUnlessTheRendererForbidsItAndWritesTheMainMaterial) {
  panel->sortingOrder = 7;
  SceneObject& fx = Effect();
  child->sortingOrder = 3;
  // This component makes the child opt out, so it keeps 3 while the renderer without it takes the
  // panel's 7.
  child->sceneObject().Attach<UIParticleSortOrder>()->autoChangeSortOrder = false;
  auto w = fx.Attach<UIParticle>();
  // Nothing has a draw call until the panel updates, so the queue can be read only after this
  // step.
  Step();
  ASSERT_TRUE(w->drawCall());
  const int rq = w->drawCall()->renderQueue();
  EXPECT_EQ(w->RenderQueue(), rq);
  EXPECT_EQ(own->sortingOrder, 7);
  EXPECT_EQ(child->sortingOrder, 3);
  EXPECT_EQ(w->SortingOrder(), 7);
  // Shared by default: the shared main material only.
  EXPECT_EQ(own->slotMaterial()->renderQueue(), rq);
  EXPECT_EQ(child->materialSlots()[0]->renderQueue(), rq);
  // The second slot keeps its 3000, because in this mode only the first material of a renderer is
  // written.
  EXPECT_EQ(child->materialSlots()[1]->renderQueue(), 3000);
  EXPECT_FALSE(w->drawCall()->RendererEnable());
}

TEST_F(UIParticleTest, TheSameQueueIsAppliedOnceAndAgainAfterANewDrawCall) {
  SceneObject& fx = Effect();
  auto w = fx.Attach<UIParticle>();
  Step();
  Ref<Material> m = own->slotMaterial();
  // The write counter shows repeated writes that comparing queue values would miss, since the
  // value stays the same.
  const uint64_t writes = m->writeCount();
  Step();
  Step();
  EXPECT_EQ(m->writeCount(), writes);  // the draw call delivered the same queue twice
  // Disabling the panel drops the draw call and resets the remembered queue to -1. Without that
  // reset the equal queue of the next draw call would look already applied and be skipped.
  panel->SetEnabled(false);
  EXPECT_EQ(w->RenderQueue(), -1);
  panel->SetEnabled(true);
  Step();
  EXPECT_EQ(m->writeCount(), writes + 1);  // the new draw call's queue, equal to the old, applied again
}

TEST_F(UIParticleTest, WithoutAPanelAboveLogsAndGivesSortingOrderZero) {
  auto loose = SceneObject::Create("loose");
  auto r = loose->Attach<MeshRenderer>();
  r->SetSlotMaterial(Mat("m"));
  // Starting from 9 makes the fallback to 0 visible; with the default it could pass without any
  // write.
  r->sortingOrder = 9;
  auto w = loose->Attach<UIParticle>();
  auto dc = DrawCall::Take("probe");
  // The draw call is given by hand because no panel is there to do it. The missing panel affects
  // only the sorting order: the queue 3100 still reaches the material.
  w->SetDrawCall(dc);
  dc->SetRenderQueue(3100);
  EXPECT_TRUE(log.Has(LogLevel::Error, "UIParticle Can Not Find UIPanel"));
  EXPECT_EQ(r->sortingOrder, 0);
  EXPECT_EQ(r->slotMaterial()->renderQueue(), 3100);
}

TEST_F(UIParticleTest, ASkeletonKeepsItsSortingOrderAndFillsBlack) {
  SceneObject& fx = Effect();
  // The skeleton component has to be present before the widget is attached, so that the widget can
  // recognise it when it wakes.
  fx.Attach<RigAnimation>();
  own->sortingOrder = 4;
  panel->sortingOrder = 9;
  auto w = fx.Attach<UIParticle>();
  EXPECT_TRUE(w->IsSkeleton());
  Step();
  // The panel's 9 is not applied, unlike for a plain renderer.
  EXPECT_EQ(own->sortingOrder, 4);
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<Color> c;
  w->FillGeometry(v, uv, c);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], (Color{0, 0, 0, 0}));
  EXPECT_EQ(v[2], (Vector3{1, 1, 0}));
}

TEST_F(UIParticleTest, BeginAddsTheWidgetOnceAndOnlySetsTheShareField) {
  SceneObject& fx = Effect();
  auto first = UIParticle::Begin(fx, false);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->ShareMaterial());
  EXPECT_FALSE(own->Owns(own->slotMaterial()));  // no material was rewritten
  // A second Begin finds the existing widget and updates its share setting instead of adding
  // another, so callers may repeat it.
  auto again = UIParticle::Begin(fx, true);
  EXPECT_TRUE(again == first);
  EXPECT_TRUE(again->ShareMaterial());
  EXPECT_EQ(fx.FindAll<UIParticle>().size(), 1u);
}

TEST_F(UIParticleTest, MainTextureSetterRaisesWithTheClassName) {
  SceneObject& fx = Effect();
  auto w = fx.Attach<UIParticle>();
  EXPECT_FALSE(w->mainTexture());
  // The error is thrown even for an empty texture, so the setter cannot be used to clear it
  // either.
  try {
    w->SetMainTexture({});
    FAIL() << "no error raised";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "UIParticle has no mainTexture setter");
  }
}

TEST_F(UIParticleTest, ShareMaterialSwitchBeforeAnyDrawCallWritesMinusOne) {
  SceneObject& fx = Effect();
  fx.Activate(false);  // no panel update reaches it
  auto w = fx.Attach<UIParticleNew>();
  fx.Activate(true);
  // Turning sharing off after the list exists makes copies at once and writes the current queue to
  // them. No draw call has arrived yet, so that queue is still -1, in both slots.
  w->SetShareMaterial(false);
  EXPECT_EQ(w->RenderQueue(), -1);
  for (size_t i = 0; i < child->materialCount(); ++i) {
    EXPECT_TRUE(child->Owns(child->materialSlots()[i]));
    EXPECT_EQ(child->materialSlots()[i]->renderQueue(), -1);
  }
}

TEST_F(UIParticleTest, NewWidgetWithoutInfectChildrenTakesItsOwnRenderersAndGivesThemItsSortOrder) {
  SceneObject& fx = Effect();
  child->sortingOrder = 2;
  // The three fields are set while the object is inactive, because waking reads them to collect
  // the renderers and write the order.
  fx.Activate(false);
  auto w = fx.Attach<UIParticleNew>();
  w->isInfectChildren = false;
  w->isChangeSortOrder = true;
  w->iNewSortOrder = 12;
  fx.Activate(true);
  // Without children in its scope the widget holds just its own renderer, so 12 goes there and the
  // child keeps its 2.
  ASSERT_EQ(w->RenderList().size(), 1u);
  EXPECT_TRUE(w->RenderList()[0] == own);
  EXPECT_EQ(own->sortingOrder, 12);
  EXPECT_EQ(child->sortingOrder, 2);
}

TEST_F(UIParticleTest, HierarchyWidgetsTakeInactiveChildrenAndWriteEverySlot) {
  SceneObject& fx = Effect();
  // Deactivated before the widget is attached, so the count of 2 proves that this type also takes
  // inactive children.
  child->sceneObject().Activate(false);
  auto w = fx.Attach<UI3DParticle>();
  ASSERT_EQ(w->RenderList().size(), 2u);
  Step();
  const int rq = w->drawCall()->renderQueue();
  EXPECT_EQ(child->materialSlots()[0]->renderQueue(), rq);
  // The second slot gets the queue as well, where UIParticle in its shared mode leaves it alone.
  EXPECT_EQ(child->materialSlots()[1]->renderQueue(), rq);
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<Color> c;
  w->FillGeometry(v, uv, c);
  // The placeholder colour is white here instead of black, still with alpha 0.
  EXPECT_EQ(c[3], (Color{1, 1, 1, 0}));
}

// Play mode x ShareMaterial: which materials the widget batches and writes.
struct ShareCase {
  bool playing;
  bool share;
  bool writesCopies;
};

// Reuses the fixture's effect object and adds the case as a parameter.
class UIParticleShareTest : public UIParticleTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(UIParticleShareTest, PlayModeAndShareChooseTheMaterialKind) {
  const ShareCase param = GetParam();
  // Set before the widget exists, so that collecting and the first queue write both happen in the
  // chosen mode.
  Application::SetPlaying(param.playing);
  SceneObject& fx = Effect();
  // Keeps the original material for comparison, since the slot may hold a copy by the time of the
  // checks.
  Ref<Material> asset = own->slotMaterial();
  fx.Activate(false);
  auto w = fx.Attach<UIParticle>();
  w->SetShareMaterial(param.share);  // before any list: nothing is written
  fx.Activate(true);
  Step();
  const int rq = w->drawCall()->renderQueue();
  if (param.writesCopies) {
    EXPECT_TRUE(own->Owns(w->material()));
    EXPECT_EQ(own->slotMaterial()->renderQueue(), rq);  // the renderer's copy
    // With copies in use the original must keep its 3000; a change here would leak into other
    // users of the same material.
    EXPECT_EQ(asset->renderQueue(), 3000);
  } else {
    EXPECT_TRUE(w->material() == asset);
    EXPECT_EQ(asset->renderQueue(), rq);
  }
}

// Copies are made in just one of the four combinations: playing with sharing off. Outside play
// mode the share setting makes no difference.
INSTANTIATE_TEST_SUITE_P(Table, UIParticleShareTest,
                         ::testing::Values(ShareCase{true, true, false}, ShareCase{true, false, true},
                                           ShareCase{false, true, false}, ShareCase{false, false, false}),
                         [](const auto& info) {
                           // Builds names such as PlayOwn or EditorShared. They have to be unique
                           // and without spaces or punctuation, or the test library rejects them.
                           return std::string(info.param.playing ? "Play" : "Editor") +
                                  (info.param.share ? "Shared" : "Own");
                         });

}  // namespace
}  // namespace effects_test
