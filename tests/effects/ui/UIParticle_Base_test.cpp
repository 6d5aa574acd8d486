/*
 * Exercises the behaviour that particle widgets share: their placeholder quad, the draw call hook,
 * waking, restoring and grouping by depth. A widget is tied to one material slot of a renderer by
 * Init, gets its render queue through the draw call it is given, and lets go of the slot in
 * Restore. Several tests destroy a renderer or widget halfway, to pin down what the remaining
 * objects do with a reference that has become empty.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "EffectTest.h"
#include "effects/ui/UIParticle_ParticleSystem.h"
#include "effects/ui/UIParticle_Renderer.h"
#include "effects/ui/UIParticle_Skeleton.h"

namespace effects_test {
namespace {

class UIParticleBaseTest : public EffectTest {};

// The four corners run (0,0), (0,1), (1,1), (1,0), and the texture coordinates follow the same
// order. Alpha is 0 in all four colours, so the quad carries geometry without a visible colour.
TEST_F(UIParticleBaseTest, WakesWithStorageFlagsAndFillsOneTransparentBlackUnitQuad) {
  MakeRoot();
  auto w = root->Attach<UIParticle_Renderer>();
  EXPECT_EQ(w->storageFlags(), 20);
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<Color> c;
  w->FillGeometry(v, uv, c);
  EXPECT_EQ(v, (std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(uv, (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(c, (std::vector<Color>(4, Color{0, 0, 0, 0})));
  EXPECT_EQ(UIParticle_Base::StencilRef, Shader::PropertyId("_StencilRef"));
  EXPECT_EQ(UIParticle_Renderer::StencilComp, UIParticle_Base::StencilComps);
}

TEST_F(UIParticleBaseTest, MainTextureSetterNamesTheConcreteClass) {
  MakeRoot();
  const std::pair<Ref<UIParticle_Base>, const char*> cases[] = {
      {root->Attach<UIParticle_Renderer>(), "UIParticle_Renderer has no mainTexture setter"},
      {root->Attach<UIParticle_ParticleSystem>(), "UIParticle_ParticleSystem has no mainTexture setter"},
      {root->Attach<UIParticle_Skeleton>(), "UIParticle_Skeleton has no mainTexture setter"},
  };
  // The calls go through the base type, so the class name in each message has to come from the
  // object itself.
  for (auto& [w, text] : cases) {
    EXPECT_FALSE(w->mainTexture());
    try {
      w->SetMainTexture({});
      ADD_FAILURE() << "no error for " << text;
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
}

TEST_F(UIParticleBaseTest, HookHidesTheMeshAndTheReleaseClearsTheWidgetsDrawCall) {
  MakeRoot();
  auto r = Plain(*root, "r", {Mat("m")});
  auto w = r->sceneObject().Attach<UIParticle_Renderer>();
  w->Init(r, false, 0);
  EXPECT_EQ(w->width(), 1);
  EXPECT_EQ(w->height(), 1);
  auto dc = DrawCall::Take("probe");
  // Handing over the draw call is what installs the hook: its own mesh stops rendering, and later
  // queue changes are passed to the widget's material.
  w->SetDrawCall(dc);
  EXPECT_FALSE(dc->RendererEnable());
  EXPECT_FALSE(dc->meshRenderer()->enabled());
  dc->SetRenderQueue(3333);
  EXPECT_EQ(w->material()->renderQueue(), 3333);
  // The release has to clear both directions, the widget's reference to the draw call and the
  // callback stored in it, or one would still point at the other after the draw call has gone.
  DrawCall::Release(dc);
  EXPECT_FALSE(w->drawCall());
  EXPECT_FALSE(dc->onRenderQueueChanged);
}

TEST_F(UIParticleBaseTest, AWidgetWakingWithAMaterialInitialisesItsController) {
  MakeRoot();
  auto r = Plain(*root, "r", {Mat("m")});
  auto ctl = Control();
  ctl->Init();
  ASSERT_TRUE(ctl->HaveInit());
  DestroyNow(&r->sceneObject());
  ctl->Init();  // nothing left: uninitialised
  ASSERT_FALSE(ctl->HaveInit());
  auto again = Plain(*root, "again", {Mat("n")});
  auto obj = SceneObject::Create("late", *root);
  // The object is inactive while the widget is attached, which delays waking until the material is
  // set. Attached to an active object, the widget would wake without a material and this path
  // would not run.
  obj->Activate(false);
  auto w = obj->Attach<UIParticle_Renderer>();
  w->SetMaterial(Mat("carried"));
  obj->Activate(true);  // wakes with a material
  EXPECT_TRUE(ctl->HaveInit());
  // The controller's pass covers the other renderers too: "again" had no widget until the late one
  // woke.
  EXPECT_TRUE(again->sceneObject().Has<UIParticle_Renderer>());
}

TEST_F(UIParticleBaseTest, RestoreAfterTheRendererIsGoneOnlyClearsTheWidget) {
  MakeRoot();
  auto r = Plain(*root, "r", {Mat("a"), Mat("b")});
  auto w = root->Attach<UIParticle_Renderer>();
  w->Init(r, false, 1);
  // The widget's reference to the renderer is now empty, so Restore has no slot to write and only
  // resets its own state.
  DestroyNow(r);
  w->Restore();
  EXPECT_FALSE(w->material());
  EXPECT_FALSE(w->IsInited());
  // A slot that no longer exists is not written.
  auto r2 = Plain(*root, "r2", {Mat("c"), Mat("d")});
  w->Init(r2, false, 1);
  // The widget still remembers slot 1, but the list now has a single entry, so writing the saved
  // material back would go past its end.
  r2->SetSlotMaterials({Mat("only")});
  w->Restore();
  EXPECT_EQ(r2->materialCount(), 1u);
  EXPECT_EQ(r2->slotMaterial()->name(), "only");
}

TEST_F(UIParticleBaseTest, DepthListKeysByItsFirstMemberAndDropsDestroyedMembers) {
  MakeRoot();
  auto a = root->Attach<UIParticle_Renderer>();
  auto b = root->Attach<UIParticle_Renderer>();
  auto r = Plain(*root, "r", {Mat("m", 3050)});
  b->Init(r, true, 0);
  // The constructor writes the depth to both members. The group's queue is read from the first
  // member, so the order of the list matters.
  UIEffectController::DepthList group(6, {a, b});
  EXPECT_EQ(a->depth(), 6);
  EXPECT_EQ(b->depth(), 6);
  EXPECT_EQ(group.GetOriginRenderQueue(), 0);  // a never found a material
  DestroyNow(a);
  // With the first member destroyed but still listed, the queue falls back to 3000.
  // CheckParticleExits removes the dead entry, b becomes the first member, and its 3050 is
  // reported.
  EXPECT_EQ(group.GetOriginRenderQueue(), 3000);
  EXPECT_TRUE(group.CheckParticleExits());
  EXPECT_EQ(group.UIParticles().size(), 1u);
  EXPECT_EQ(group.GetOriginRenderQueue(), 3050);
  group.SetDepth(9);
  EXPECT_EQ(b->depth(), 9);
  DestroyNow(b);
  // The last member is gone, so the check returns false and the group counts as empty.
  EXPECT_FALSE(group.CheckParticleExits());
}

}  // namespace
}  // namespace effects_test
