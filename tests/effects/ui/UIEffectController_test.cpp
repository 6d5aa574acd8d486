/*
 * Checks how an effect's renderers are layered among a panel's widgets. The controller gathers the
 * renderers below its root, gives each material slot a placeholder widget, groups these by the
 * queue their material had at the start and assigns consecutive depths. The panel batches the
 * placeholders without drawing them, and each draw call's queue is passed on to the material.
 * Tests therefore create renderers first, then call Control, then step before reading queues. The
 * develop_particle_env preference decides whether renderers use copies of their own or the shared
 * assets are written.
 */
#include <gtest/gtest.h>

#include "EffectTest.h"
#include "effects/ui/UIParticle.h"
#include "effects/ui/UIParticle_ParticleSystem.h"
#include "effects/ui/UIParticle_Renderer.h"
#include "effects/ui/UIParticle_Skeleton.h"
#include "engine/core/ObjectCopy.h"
#include "engine/io/Prefs.h"

namespace effects_test {
namespace {

using Pairs = std::vector<std::pair<int, int>>;

class UIEffectControllerTest : public EffectTest {};

TEST_F(UIEffectControllerTest, GroupsByOriginQueueSortedAscendingWithConsecutiveDepths) {
  MakeRoot();
  auto a = Plain(*root, "a", {Mat("a", 3100)});
  auto b = Plain(*root, "b", {Mat("b", 3000)});
  auto c = Plain(*root, "c", {Mat("c", 3050)});
  auto d = Plain(*root, "d", {Mat("d", 3050)});
  // Control enables the controller with its fields set, and it initialises at once. The base depth
  // of 10 goes to the lowest queue, 3000; c and d share 3050 and so share depth 11.
  auto ctl = Control(10);
  ASSERT_TRUE(ctl->HaveInit());
  EXPECT_EQ(QueueDepths(*ctl), (Pairs{{3000, 10}, {3050, 11}, {3100, 12}}));
  EXPECT_EQ(c->sceneObject().Find<UIParticle_Renderer>()->depth(), 11);
  EXPECT_EQ(d->sceneObject().Find<UIParticle_Renderer>()->depth(), 11);

  Step();  // the panel batches the placeholders; each material takes its draw call's queue
  const int qa = a->slotMaterial()->renderQueue();
  const int qb = b->slotMaterial()->renderQueue();
  const int qc = c->slotMaterial()->renderQueue();
  const int qd = d->slotMaterial()->renderQueue();
  // c and d lie at one depth, so their order between themselves is left open and not checked.
  EXPECT_LT(qb, qc);
  EXPECT_LT(qb, qd);
  EXPECT_LT(qc, qa);
  EXPECT_LT(qd, qa);
  EXPECT_EQ(panel->drawCalls().size(), 4u);
  // The placeholders exist just to obtain a queue. The real renderers do the drawing, so the draw
  // calls' own renderers stay off.
  for (auto& dc : panel->drawCalls()) EXPECT_FALSE(dc->RendererEnable());
}

TEST_F(UIEffectControllerTest, GatherIsPostOrderWithTheRootLastAndSkipsNestedControllersAndToolkitWidgets) {
  MakeRoot();
  auto own = root->Attach<MeshRenderer>();
  own->SetSlotMaterial(Mat("own"));
  auto p = Plain(*root, "p", {Mat("p")});
  auto p1 = Plain(p->sceneObject(), "p1", {Mat("p1")});
  auto n = Plain(*root, "nested", {Mat("n")});
  auto n1 = Plain(n->sceneObject(), "n1", {Mat("n1")});
  // This controller initialises on its own and puts a widget on n1. A second one there would mean
  // that the outer controller had gone into the nested effect.
  n->sceneObject().Attach<UIEffectController>();
  auto s = Plain(*root, "sprite", {Mat("s")});
  // An ordinary widget excludes its own object from the gather but not the children, so s1 is
  // still expected.
  s->sceneObject().Attach<Widget>();
  auto s1 = Plain(s->sceneObject(), "s1", {Mat("s1")});
  auto mixed = Plain(*root, "mixed", {Mat("x")});  // a widget behind an effect widget counts too
  mixed->sceneObject().Attach<UIParticle_Renderer>();
  mixed->sceneObject().Attach<Widget>();
  auto i = Plain(*root, "inactive", {Mat("i")});
  // Inactive objects are gathered too, so that their placeholders are in place when they are
  // switched on later.
  i->sceneObject().Activate(false);

  auto ctl = Control();
  ASSERT_TRUE(ctl->HaveInit());
  std::vector<Renderer*> order;
  for (auto& r : ctl->renderers()) order.push_back(r.get());
  // Children come before their parent, siblings in order of creation, and the root's own renderer
  // last.
  EXPECT_EQ(order, (std::vector<Renderer*>{p1.get(), p.get(), s1.get(), i.get(), own.get()}));
  EXPECT_FALSE(s->sceneObject().Has<UIParticle_Renderer>());
  EXPECT_TRUE(i->sceneObject().Has<UIParticle_Renderer>());
  EXPECT_TRUE(root->Has<UIParticle_Renderer>());
  EXPECT_EQ(n1->sceneObject().FindAll<UIParticle_Renderer>().size(), 1u);  // its own controller's only
}

TEST_F(UIEffectControllerTest, SurplusWidgetsAreRestoredAndDestroyedAndTheRestReusedPerSlot) {
  MakeRoot();
  std::vector<Ref<Material>> originals{Mat("m0", 3000), Mat("m1", 3010), Mat("m2", 3020)};
  auto r = Plain(*root, "r", originals);
  SceneObject& obj = r->sceneObject();
  // Five widgets already there, the two surplus ones standing for slots 0 and 1 as well.
  for (int k = 0; k < 5; ++k) obj.Attach<UIParticle_Renderer>()->Init(r, false, k % 3);
  auto before = obj.FindAll<UIParticle_Renderer>();

  auto ctl = Control();
  ASSERT_TRUE(ctl->HaveInit());
  Step();  // the surplus widgets' deferred destruction runs at the end of this frame

  auto widgets = obj.FindAll<UIParticle_Renderer>();
  ASSERT_EQ(widgets.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The first three widgets are kept in the order they were attached.
    EXPECT_TRUE(widgets[k] == before[k]);
    EXPECT_EQ(widgets[k]->matIndex(), static_cast<int>(k));
    // The widget has to remember the queue of the original material, not the one the panel has
    // since written to the copy.
    EXPECT_EQ(widgets[k]->OriginRenderQueue(), 3000 + 10 * static_cast<int>(k));
    // Restoring the surplus widgets must not leave the originals in slots 0 and 1; the kept
    // widgets' materials have to end up there.
    EXPECT_TRUE(r->materialSlots()[k] == widgets[k]->material());
    EXPECT_TRUE(r->Owns(r->materialSlots()[k]));
  }
  // A Ref tests false once its object has been destroyed.
  EXPECT_FALSE(before[3]);
  EXPECT_FALSE(before[4]);
}

TEST_F(UIEffectControllerTest, DepthChangeReachesTheGroupsInTheNextFrame) {
  MakeRoot();
  Plain(*root, "a", {Mat("a", 3100)});
  Plain(*root, "b", {Mat("b", 3000)});
  Plain(*root, "c", {Mat("c", 3050)});
  auto ctl = Control(10);
  Step();
  // Depth is a plain field. The controller compares it on its next frame, so the groups still show
  // the old values right after the assignment.
  ctl->Depth = 20;
  EXPECT_EQ(QueueDepths(*ctl), (Pairs{{3000, 10}, {3050, 11}, {3100, 12}}));
  Step();
  EXPECT_EQ(QueueDepths(*ctl), (Pairs{{3000, 20}, {3050, 21}, {3100, 22}}));
  EXPECT_EQ(WidgetDepths(*ctl), (std::vector<int>{20, 21, 22}));
}

TEST_F(UIEffectControllerTest, WidgetDestroyedByOtherCodeDropsItsGroupAtTheNextRefresh) {
  MakeRoot();
  Plain(*root, "a", {Mat("a", 3100)});
  auto b = Plain(*root, "b", {Mat("b", 3000)});
  auto c = Plain(*root, "c", {Mat("c", 3050)});
  auto ctl = Control(10);
  Step();
  // The controller is not told about this. It still lists three groups until a depth change makes
  // it refresh.
  Destroy(c->sceneObject().Find<UIParticle_Renderer>());
  Step();
  EXPECT_EQ(ctl->groups().size(), 3u);  // nothing changed yet: no refresh was due
  ctl->Depth = 20;
  Step();
  // The empty 3050 group is gone and the gap closes: 3100 moves to depth 21, not 22.
  EXPECT_EQ(QueueDepths(*ctl), (Pairs{{3000, 20}, {3100, 21}}));
  // The renderer got its material back when its widget went.
  EXPECT_EQ(c->slotMaterial()->name(), "c");
  EXPECT_FALSE(c->Owns(c->slotMaterial()));
  EXPECT_TRUE(b->Owns(b->slotMaterial()));
}

TEST_F(UIEffectControllerTest, StencilTurnedOnWithANewValueInOneFrameCarriesTheCurrentSettings) {
  MakeRoot();
  auto r = Plain(*root, "r", {Mat("r")});
  auto ps = Particles(*root, "ps", Mat("ps"), Mat("trail"));
  auto rig = Skeleton(*root, "rig", Mat("rig"));
  auto ctl = Control();
  // While the test is off this has no effect on the materials, but the value must be picked up
  // when the test is turned on.
  ctl->StencilComparison = 3;
  Step();
  std::vector<Ref<Material>> mats{r->slotMaterial(), ps->slotMaterial(), ps->trailMaterial,
                                  rig->sceneObject().Find<UIParticle_Skeleton>()->material()};
  for (auto& m : mats) EXPECT_FALSE(m->HasInt(UIParticle_Base::StencilRef));

  // Switch and value change in the same frame, so both must be applied together with the
  // comparison of 3 set earlier.
  ctl->EnableStencilTest = true;
  ctl->StencilValue = 5;
  Step();
  for (auto& m : mats) {
    SCOPED_TRACE(m->name());
    EXPECT_EQ(m->GetInt("_StencilRef"), 5);
    EXPECT_EQ(m->GetInt("_StencilComp"), 3);
  }

  // Turning the test off sets the comparison to 0 and leaves the reference value at 5.
  ctl->EnableStencilTest = false;
  Step();
  for (auto& m : mats) {
    EXPECT_EQ(m->GetInt("_StencilComp"), 0);
    EXPECT_EQ(m->GetInt("_StencilRef"), 5);
  }
}

TEST_F(UIEffectControllerTest, TakesOverTheDepthOfALegacyWidgetOnlyAtDepthZero) {
  // Depth 0 counts as not set: the legacy widget's 7 is taken over and the widget removed. With
  // depth 5 the controller keeps its own value and the legacy widget stays.
  for (int depth : {0, 5}) {
    SCOPED_TRACE(depth);
    MakeRoot(depth == 0 ? "zero" : "five");
    Plain(*root, "a", {Mat("a")});
    auto legacy = root->Attach<UIParticle>();
    legacy->SetDepth(7);
    auto ctl = Control(depth);
    Step();
    // The second frame leaves time for the legacy widget's deferred destruction.
    Step();
    if (depth == 0) {
      EXPECT_EQ(ctl->Depth, 7);
      EXPECT_FALSE(legacy);
      EXPECT_EQ(QueueDepths(*ctl), (Pairs{{3000, 7}}));
    } else {
      EXPECT_EQ(ctl->Depth, 5);
      EXPECT_TRUE(legacy);
      EXPECT_EQ(QueueDepths(*ctl), (Pairs{{3000, 5}}));
    }
  }
}

TEST_F(UIEffectControllerTest, WithoutAPanelStaysUninitialisedAndTriesAgainEveryFrame) {
  auto effect = SceneObject::Create("loose");
  // Control works on root, so the loose object has to be put there by hand.
  root = effect;
  auto r = Plain(*effect, "a", {Mat("a")});
  auto ctl = Control();
  EXPECT_FALSE(ctl->HaveInit());
  Frames(3);
  EXPECT_FALSE(ctl->HaveInit());
  EXPECT_FALSE(r->sceneObject().Has<UIParticle_Renderer>());
  // Nothing calls Init here; the retry on the next frame finds the panel through the new parent.
  effect->SetParent(ui.get());
  Step();
  EXPECT_TRUE(ctl->HaveInit());
  EXPECT_TRUE(r->sceneObject().Has<UIParticle_Renderer>());
}

TEST_F(UIEffectControllerTest, AnEmptyGatherLeavesTheControllerUninitialisedAndTheOldRenderersAlone) {
  MakeRoot();
  auto r = Plain(*root, "a", {Mat("a")});
  auto ctl = Control();
  ASSERT_TRUE(ctl->HaveInit());
  DestroyNow(&r->sceneObject());
  // A new Init starts from a fresh gather. With nothing to find, the initialised state is
  // withdrawn and the destroyed renderer is not kept in the list.
  ctl->Init();
  EXPECT_FALSE(ctl->HaveInit());
  EXPECT_TRUE(ctl->renderers().empty());
  Step();  // tried again, harmlessly
  EXPECT_FALSE(ctl->HaveInit());
}

TEST_F(UIEffectControllerTest, NoGroupAfterAttachingLogsAndStillCountsAsInitialised) {
  MakeRoot();
  // The renderer has no material slot, so it is gathered but yields no placeholder and no group.
  // Unlike an empty gather, this logs an error and still counts as initialised.
  Plain(*root, "bare", {});
  auto ctl = Control();
  EXPECT_TRUE(ctl->HaveInit());
  EXPECT_TRUE(log.Has(LogLevel::Error, "列表小于0！"));
  EXPECT_TRUE(ctl->groups().empty());
}

TEST_F(UIEffectControllerTest, OriginModeOffDrawsWithCopiesAndRestorePutsTheOriginalsBack) {
  MakeRoot();
  std::vector<Ref<Material>> originals{Mat("m0", 3000), Mat("m1", 3000), Mat("m2", 3000)};
  auto r = Plain(*root, "r", originals);
  auto main = Mat("main", 3000);
  auto ps = Particles(*root, "ps", main);
  auto ctl = Control();
  ctl->EnableStencilTest = true;
  ctl->StencilValue = 2;
  Step();
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(r->Owns(r->materialSlots()[k]));
    // Queue and stencil values go to the copies. A write to an original would affect other users
    // of the same asset.
    EXPECT_EQ(originals[k]->renderQueue(), 3000);
    EXPECT_FALSE(originals[k]->HasInt(UIParticle_Base::StencilRef));
  }
  EXPECT_TRUE(ps->Owns(ps->slotMaterial()));
  EXPECT_NE(r->materialSlots()[2]->renderQueue(), 3000);

  auto widgets = r->sceneObject().FindAll<UIParticle_Renderer>();
  // Restore works per slot: slot 2 gets its original back while slot 0 keeps its copy.
  widgets[2]->Restore();
  EXPECT_TRUE(r->materialSlots()[2] == originals[2]);
  EXPECT_TRUE(r->Owns(r->materialSlots()[0]));
  EXPECT_FALSE(widgets[2]->material());
  EXPECT_FALSE(widgets[2]->IsInited());
  ps->sceneObject().Find<UIParticle_ParticleSystem>()->Restore();
  EXPECT_TRUE(ps->slotMaterial() == main);
}

TEST_F(UIEffectControllerTest, OriginModeOnWritesTheSharedAssetAndAReInitHooksTheDrawCallsAgain) {
  // The preference has to be set before Control, because the controller initialises there.
  Prefs::SetText("develop_particle_env", "True");
  MakeRoot();
  auto shared = Mat("shared", 3000);
  auto r = Plain(*root, "r", {shared});
  auto ctl = Control();
  ctl->EnableStencilTest = true;
  ctl->StencilValue = 4;
  ctl->StencilComparison = 6;
  Step();
  auto widget = r->sceneObject().Find<UIParticle_Renderer>();
  EXPECT_TRUE(widget->material() == shared);
  EXPECT_TRUE(r->slotMaterial() == shared);
  EXPECT_EQ(shared->renderQueue(), panel->drawCalls().front()->renderQueue());
  EXPECT_EQ(shared->GetInt("_StencilRef"), 4);
  EXPECT_EQ(shared->GetInt("_StencilComp"), 6);

  widget->Restore();
  EXPECT_TRUE(widget->material() == shared);  // origin mode keeps the widget material
  // After Restore the widget counts as uninitialised, so a new Init passes without the message
  // about initialising twice.
  ctl->Init();
  EXPECT_FALSE(log.Has("已经初始化过了，请不要重新初始化！"));
  EXPECT_TRUE(widget->IsInited());

  // New draw calls: a widget below the effect and a panel rebuild from scratch.
  auto below = SceneObject::Create("below", *ui)->Attach<Widget>();
  below->SetMaterial(Mat("sprite"));
  // Depth -1 puts this sprite below the effect, so it takes the first draw call and the effect's
  // placeholder the second.
  below->SetDepth(-1);
  panel->SetEnabled(false);
  // Switching the panel off and on throws away the old draw calls. The queue can reach the shared
  // material only if the widget has hooked itself to the new one.
  panel->SetEnabled(true);
  Step();
  ASSERT_EQ(panel->drawCalls().size(), 2u);
  EXPECT_EQ(shared->renderQueue(), panel->drawCalls()[1]->renderQueue());
}

TEST_F(UIEffectControllerTest, OriginModeParticleSystemWritesItsAssetsAndRestoreKeepsTheWidgetMaterial) {
  Prefs::SetText("develop_particle_env", "True");
  MakeRoot();
  auto main = Mat("main", 3100);
  auto trail = Mat("trail", 2900);
  auto ps = Particles(*root, "ps", main, trail);
  auto ctl = Control();
  ctl->EnableStencilTest = true;
  ctl->StencilValue = 4;
  ctl->StencilComparison = 6;
  Step();
  auto widget = ps->sceneObject().Find<UIParticle_ParticleSystem>();
  EXPECT_TRUE(widget->material() == main);
  EXPECT_TRUE(widget->trailMaterial() == trail);
  EXPECT_TRUE(ps->slotMaterial() == main);
  EXPECT_TRUE(ps->trailMaterial == trail);
  // One widget stands for both materials of the particle system, so main and trail share a draw
  // call and end with the same queue, in spite of starting at 3100 and 2900.
  ASSERT_EQ(panel->drawCalls().size(), 1u);
  const int rq = panel->drawCalls().front()->renderQueue();
  for (auto& m : {main, trail}) {
    SCOPED_TRACE(m->name());
    EXPECT_EQ(m->renderQueue(), rq);
    EXPECT_EQ(m->GetInt("_StencilRef"), 4);
    EXPECT_EQ(m->GetInt("_StencilComp"), 6);
  }

  widget->Restore();
  EXPECT_TRUE(widget->material() == main);  // origin mode keeps the widget and trail materials
  EXPECT_TRUE(widget->trailMaterial() == trail);
  EXPECT_TRUE(ps->slotMaterial() == main);
  EXPECT_TRUE(ps->trailMaterial == trail);
  EXPECT_FALSE(widget->IsInited());
}

TEST_F(UIEffectControllerTest, ReInitOfAWidgetThatWasNotRestoredLogsAndKeepsItsMaterial) {
  MakeRoot();
  auto r = Plain(*root, "r", {Mat("a", 3000), Mat("b", 3100)});
  auto widget = r->sceneObject().Attach<UIParticle_Renderer>();
  widget->Init(r, false, 0);
  Ref<Material> first = widget->material();
  // There is no Restore in between, so this logs an error and the copy made for slot 0 stays.
  widget->Init(r, false, 1);
  EXPECT_TRUE(log.Has(LogLevel::Error, "已经初始化过了，请不要重新初始化！"));
  EXPECT_TRUE(widget->material() == first);
  EXPECT_EQ(widget->matIndex(), 1);  // the new slot and queue are taken all the same
  EXPECT_EQ(widget->OriginRenderQueue(), 3100);
}

TEST_F(UIEffectControllerTest, TrailEqualToTheMainMaterialUsesTheWidgetMaterialOnce) {
  MakeRoot();
  auto main = Mat("main", 3000);
  auto ps = Particles(*root, "ps", main, main);
  auto ctl = Control();
  Step();
  auto widget = ps->sceneObject().Find<UIParticle_ParticleSystem>();
  EXPECT_TRUE(widget->trailMaterial() == widget->material());
  EXPECT_TRUE(ps->trailMaterial == widget->material());
  // Read after the first frame, because setting up writes to the material as well.
  const uint64_t writes = widget->material()->writeCount();
  Step();
  // A second write would mean that the trail is handled as a material of its own although it is
  // the same object.
  EXPECT_EQ(widget->material()->writeCount(), writes + 1);  // one queue write per panel update
  // Both places get the original back, not just the main slot.
  widget->Restore();
  EXPECT_TRUE(ps->trailMaterial == main);
  EXPECT_TRUE(ps->slotMaterial() == main);
}

TEST_F(UIEffectControllerTest, DifferentTrailGetsACopyOfItsOwnThatFollowsTheQueue) {
  MakeRoot();
  auto trail = Mat("trail", 2900);
  auto ps = Particles(*root, "ps", Mat("main", 3000), trail);
  auto ctl = Control();
  Step();
  auto widget = ps->sceneObject().Find<UIParticle_ParticleSystem>();
  Ref<Material> copy = ps->trailMaterial;
  EXPECT_FALSE(copy == trail);
  EXPECT_TRUE(copy == widget->trailMaterial());
  // The trail takes the queue of the main material's draw call, not one derived from its own 2900,
  // and the asset stays untouched.
  EXPECT_EQ(copy->renderQueue(), widget->material()->renderQueue());
  EXPECT_EQ(trail->renderQueue(), 2900);
  DestroyNow(&ps->sceneObject());
  EXPECT_FALSE(copy);  // the renderer's own copy went with it
}

TEST_F(UIEffectControllerTest, OfTwoWidgetsInOneDrawCallOnlyTheLastHookedGetsTheQueues) {
  // With shared assets both widgets hold the very same material, which is what lets the panel put
  // them into one draw call.
  Prefs::SetText("develop_particle_env", "True");
  MakeRoot();
  auto shared = Mat("shared", 3000);
  auto trail = Mat("trail", 2900);
  auto ps = Particles(*root, "ps", shared, trail);
  // Created after the particle object, so it is gathered and hooked later.
  auto r = Plain(*root, "r", {shared});
  auto ctl = Control();
  Step();
  ASSERT_EQ(panel->drawCalls().size(), 1u);
  auto first = ps->sceneObject().Find<UIParticle_ParticleSystem>();
  auto last = r->sceneObject().Find<UIParticle_Renderer>();
  EXPECT_TRUE(first->drawCall() == last->drawCall());
  // The draw call has room for one listener. The remaining one still writes the shared material,
  // but the trail was known to the replaced one alone and keeps 2900.
  EXPECT_EQ(shared->renderQueue(), panel->drawCalls().front()->renderQueue());
  EXPECT_EQ(trail->renderQueue(), 2900);  // the particle widget's listener was replaced
}

TEST_F(UIEffectControllerTest, WidgetAndRendererDestroyedInOneFrame) {
  MakeRoot();
  auto r = Plain(*root, "r", {Mat("a", 3000)});
  auto keep = Plain(*root, "keep", {Mat("b", 3100)});
  auto ps = Particles(*root, "ps", Mat("c", 3200), Mat("t", 3200));
  auto ctl = Control(1);
  Step();
  // Both orders are tried: widget before renderer here, renderer before widget for the particle
  // system. Giving the material back must cope with a renderer that is going away too.
  Destroy(r->sceneObject().Find<UIParticle_Renderer>());
  Destroy(r);
  Destroy(ps);
  Destroy(ps->sceneObject().Find<UIParticle_ParticleSystem>());
  Step();
  // The depth change forces a refresh over the destroyed widgets. The one group left starts at the
  // new base depth of 4.
  ctl->Depth = 4;
  Step();
  EXPECT_EQ(QueueDepths(*ctl), (Pairs{{3100, 4}}));
}

TEST_F(UIEffectControllerTest, DestroyingTheControllerRestoresAndRemovesItsWidgets) {
  MakeRoot();
  auto m = Mat("a");
  auto r = Plain(*root, "r", {m});
  auto ctl = Control();
  Step();
  DestroyNow(ctl);
  // The widgets the controller leaves behind are destroyed with a delay, at the end of this frame.
  Step();
  EXPECT_FALSE(r->sceneObject().Has<UIParticle_Renderer>());
  EXPECT_TRUE(r->slotMaterial() == m);
}

TEST_F(UIEffectControllerTest, ACopiedEffectReusesItsCopiedWidgetsOnePerSlot) {
  MakeRoot();
  std::vector<Ref<Material>> originals{Mat("m0", 3000), Mat("m1", 3010), Mat("m2", 3020)};
  auto r = Plain(*root, "r", originals);
  auto ctl = Control(2);
  Step();
  // The copy is made after the source was initialised, so it already carries three widgets. It
  // goes below the panel's object because its controller needs a panel to initialise.
  Ref<SceneObject> copy = ObjectCopy::Spawn(*root, ui.get());
  Step();
  Ref<SceneObject> copiedObj = copy->FindChild("r");
  auto widgets = copiedObj->FindAll<UIParticle_Renderer>();
  // Attaching new widgets instead of reusing the copied ones would give six.
  ASSERT_EQ(widgets.size(), 3u);
  auto copiedRenderer = copiedObj->Find<MeshRenderer>();
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(widgets[k]->matIndex(), static_cast<int>(k));
    // The originals still hold 3000, 3010 and 3020, as the panel's queues went to the copies. The
    // copied widgets must report these, not the queues the source's materials had when it was
    // copied.
    EXPECT_EQ(widgets[k]->OriginRenderQueue(), originals[k]->renderQueue());
    EXPECT_TRUE(copiedRenderer->materialSlots()[k] == widgets[k]->material());
    EXPECT_TRUE(copiedRenderer->Owns(widgets[k]->material()));
    EXPECT_TRUE(r->Owns(r->materialSlots()[k]));  // the source keeps its own copies
  }
  EXPECT_TRUE(copy->Find<UIEffectController>()->HaveInit());
}

}  // namespace
}  // namespace effects_test
