#include <gtest/gtest.h>

#include "effects/ui/KPUIRenderQueueToWidget.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/DrawCall.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"
#include "support/EngineTest.h"

using namespace engine;
using Common::UITool::KPUIRenderQueueToWidget;

namespace {

// A panel whose one widget's draw call has render queue 3005, and below the widget an object with a
// renderer that a follower gets placed on.
class FollowerTest : public testing_support::EngineTest {
 protected:
  // StartAt pins the first draw call to 3005, which makes the expected sums exact: with the
  // default offset of 3000 a follower writes 6005. The widget needs a material, because without
  // one it gets no draw call.
  FollowerTest() {
    panel->renderQueueMode = Panel::RenderQueueMode::StartAt;
    panel->startingRenderQueue = 3005;
    widget->SetMaterial(Material::Create(shader, "ui"));
  }
  Ref<MeshRenderer> AddRenderer(SceneObject& object, const char* material) {
    auto r = object.Attach<MeshRenderer>();
    r->SetSlotMaterial(Material::Create(shader, material));
    // 100 marks an untouched material; no offset used here adds up to it, so finding it later
    // proves that nothing was written.
    r->slotMaterial()->SetRenderQueue(100);
    return r;
  }

  // Members are initialised in this order, before the constructor body runs, so each object exists
  // before the ones attached to it or created below it.
  Ref<Shader> shader = Shader::Add("Particles/Additive");
  Ref<SceneObject> root = SceneObject::Create("UIRoot");
  Ref<Panel> panel = root->Attach<Panel>();
  Ref<SceneObject> widgetObject = SceneObject::Create("Button", *root);
  Ref<Widget> widget = widgetObject->Attach<Widget>();
  Ref<SceneObject> fx = SceneObject::Create("fx", *widgetObject);
};

TEST_F(FollowerTest, WritesTheDrawCallQueuePlusTheOffsetIntoTheSlotMaterial) {
  auto renderer = AddRenderer(*fx, "glow");
  auto follower = fx->Attach<KPUIRenderQueueToWidget>();
  EXPECT_EQ(follower->rendererQOffset, 3000);
  EXPECT_TRUE(follower->IsChangeShareMaterial);
  EXPECT_FALSE(follower->IsInfectChildren);
  EXPECT_FALSE(follower->needFind);
  Step();
  EXPECT_EQ(follower->panel, panel);
  EXPECT_EQ(renderer->slotMaterial()->renderQueue(), 100);  // nothing until the panel asks
  panel->updateUISort();
  EXPECT_EQ(follower->widget, widget);
  EXPECT_EQ(renderer->slotMaterial()->renderQueue(), 6005);
}

TEST_F(FollowerTest, OffsetsThatGiveNoPositiveQueueWriteNothing) {
  auto renderer = AddRenderer(*fx, "glow");
  auto follower = fx->Attach<KPUIRenderQueueToWidget>();
  Step();
  // Added to 3005 these give 0, -995 and a sum beyond the largest int. None is a usable queue, so
  // the material keeps its 100.
  for (int offset : {-3005, -4000, 2147483647}) {
    follower->rendererQOffset = offset;
    panel->updateUISort();
    EXPECT_EQ(renderer->slotMaterial()->renderQueue(), 100) << offset;
  }
  // 3005 - 3004 = 1 is the smallest queue that is still written.
  follower->rendererQOffset = -3004;
  panel->updateUISort();
  EXPECT_EQ(renderer->slotMaterial()->renderQueue(), 1);
}

TEST_F(FollowerTest, InstanceModeWritesTheRenderersOwnCopy) {
  auto renderer = AddRenderer(*fx, "glow");
  Ref<Material> shared = renderer->slotMaterial();
  auto follower = fx->Attach<KPUIRenderQueueToWidget>();
  follower->IsChangeShareMaterial = false;
  Step();
  panel->updateUISort();
  EXPECT_EQ(shared->renderQueue(), 100);
  EXPECT_NE(renderer->slotMaterial(), shared);
  Ref<Material> copy = renderer->material();
  EXPECT_EQ(copy->renderQueue(), 6005);
  // A renderer without material, or with an empty slot, is skipped: no copy is made and none written.
  for (auto slots : {std::vector<Ref<Material>>{}, std::vector<Ref<Material>>{nullptr}}) {
    copy->SetRenderQueue(100);
    renderer->SetSlotMaterials(slots);
    panel->updateUISort();
    EXPECT_EQ(renderer->materialSlots(), slots);
    EXPECT_EQ(copy->renderQueue(), 100);
  }
  EXPECT_EQ(shared->renderQueue(), 100);
  // Given a material again, the same follower writes its copy.
  renderer->SetSlotMaterial(shared);
  panel->updateUISort();
  EXPECT_EQ(renderer->material()->renderQueue(), 6005);
  EXPECT_EQ(shared->renderQueue(), 100);
}

TEST_F(FollowerTest, InfectChildrenSkipsObjectsWithoutRendererAndThoseInactiveOnTheFirstFrame) {
  auto own = AddRenderer(*fx, "own");
  auto withRenderer = AddRenderer(*SceneObject::Create("a", *fx), "a");
  SceneObject::Create("plain", *fx);
  auto late = SceneObject::Create("late", *fx);
  auto lateRenderer = AddRenderer(*late, "late");
  // Objects are collected once, on the follower's first frame, so waking this one afterwards does
  // not add it.
  late->Activate(false);
  auto follower = fx->Attach<KPUIRenderQueueToWidget>();
  follower->IsInfectChildren = true;
  Step();
  late->Activate(true);
  Step();
  panel->updateUISort();
  EXPECT_EQ(follower->collectedTransforms().size(), 3u);  // fx, a, plain
  EXPECT_EQ(own->slotMaterial()->renderQueue(), 6005);
  EXPECT_EQ(withRenderer->slotMaterial()->renderQueue(), 6005);
  EXPECT_EQ(lateRenderer->slotMaterial()->renderQueue(), 100);
}

TEST_F(FollowerTest, APanelFoundOnTheThirdFrameRegistersOnceWithOneEntryPerObject) {
  auto holder = SceneObject::Create("holder");
  auto object = SceneObject::Create("fx", *holder);
  SceneObject::Create("child", *object);
  auto follower = object->Attach<KPUIRenderQueueToWidget>();
  Step();
  Step();
  EXPECT_TRUE(follower->panel == nullptr);
  // The first two frames found no panel above the object. The search goes on, so a panel attached
  // now is picked up in the next step.
  auto late = holder->Attach<Panel>();
  Step();
  EXPECT_EQ(follower->panel, late);
  EXPECT_EQ(late->sortList().size(), 1u);
  Step();
  EXPECT_EQ(late->sortList().size(), 1u);
  // The object and its child, each once in spite of three searching frames. The child is collected
  // although IsInfectChildren is off, and objects without a renderer still take an entry in the
  // renderer list.
  EXPECT_EQ(follower->collectedTransforms().size(), 2u);
  EXPECT_EQ(follower->collectedRenderers().size(), 2u);
}

TEST_F(FollowerTest, FollowersInactiveByThemselvesAreSkippedButNotUnderAnInactiveParent) {
  auto middle = SceneObject::Create("middle", *widgetObject);
  auto object = SceneObject::Create("fx", *middle);
  auto renderer = AddRenderer(*object, "glow");
  auto follower = object->Attach<KPUIRenderQueueToWidget>();
  Step();
  // The skip looks at the object's own active flag, not at its parents, so the follower still
  // writes here.
  middle->Activate(false);
  panel->updateUISort();
  EXPECT_EQ(renderer->slotMaterial()->renderQueue(), 6005);

  // Back to 100, or the 6005 from the first half would hide whether the second call writes.
  renderer->slotMaterial()->SetRenderQueue(100);
  middle->Activate(true);
  object->Activate(false);
  panel->updateUISort();
  EXPECT_EQ(renderer->slotMaterial()->renderQueue(), 100);
}

TEST_F(FollowerTest, TheWidgetSearchStopsAtTheFirstWidgetWithADrawCall) {
  // A widget without material (so without draw call) on the follower's own object is passed over.
  fx->Attach<Widget>();
  auto renderer = AddRenderer(*fx, "glow");
  auto follower = fx->Attach<KPUIRenderQueueToWidget>();
  Step();
  panel->updateUISort();
  EXPECT_EQ(follower->widget, widget);
  EXPECT_EQ(renderer->slotMaterial()->renderQueue(), 6005);
}

TEST_F(FollowerTest, DestroyingTheFollowerRemovesItFromTheSortList) {
  auto follower = fx->Attach<KPUIRenderQueueToWidget>();
  Step();
  ASSERT_EQ(panel->sortList().size(), 1u);
  DestroyNow(follower);
  EXPECT_TRUE(panel->sortList().empty());
  // The panel must not call into the destroyed follower.
  panel->updateUISort();
}

// The sort lists a follower is in, whatever its `panel` field names: logic code may re-point the
// field or register the follower with a second panel.
TEST_F(FollowerTest, ADestroyedFollowerLeavesEveryPanelThatHoldsIt) {
  struct Case {
    const char* name;
    bool repoint;
    bool second;
  };
  for (const Case c : {Case{"re-pointed", true, false}, Case{"second panel", false, true}, Case{"both", true, true}}) {
    auto otherRoot = SceneObject::Create("other");
    auto other = otherRoot->Attach<Panel>();
    auto follower = fx->Attach<KPUIRenderQueueToWidget>();
    Step();
    ASSERT_EQ(follower->panel, panel) << c.name;
    if (c.second) other->addUISort(follower.get());
    if (c.repoint) follower->panel = other;
    DestroyNow(follower);
    EXPECT_TRUE(panel->sortList().empty()) << c.name;
    EXPECT_TRUE(other->sortList().empty()) << c.name;
    Step();  // the follower's memory goes
    panel->updateUISort();
    other->updateUISort();
    DestroyNow(otherRoot);
  }
}

// A follower under an inactive parent never wakes, so no destruction handler runs for it: its panel
// lets go of it when its memory goes at the end of the frame, and until then it does nothing.
TEST_F(FollowerTest, AFollowerThatNeverWokeLeavesItsPanelWhenItsMemoryGoes) {
  auto holder = SceneObject::Create("holder", *fx);
  holder->Activate(false);
  auto object = SceneObject::Create("asleep", *holder);
  auto follower = object->Attach<KPUIRenderQueueToWidget>();
  panel->addUISort(follower.get());  // by logic code, before the follower ever ran
  DestroyNow(follower);
  panel->updateUISort();
  EXPECT_EQ(panel->sortList().size(), 1u);
  Step();
  EXPECT_TRUE(panel->sortList().empty());
  panel->updateUISort();
}

}  // namespace
