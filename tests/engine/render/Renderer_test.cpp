/*
 * Checks the two ways to reach a renderer's materials. The slotMaterial calls hand out what the
 * slots hold, while material() and materials() first replace shared slot materials with copies
 * that the renderer owns, returns again on later calls and destroys with itself. Writing a slot
 * puts a shared material back, so the next instance access copies anew. The last tests build the
 * slots from JSON through BuildObjectTree, where a material is given by description or by name.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderLibrary.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

// Members are initialized in the order they are declared, so shader has to stay above a and b,
// which are made from it.
class RendererTest : public EngineTest {
 protected:
  Ref<Shader> shader = Shader::Add("Particles/Additive");
  Ref<Material> a = Material::Create(shader, "a");
  Ref<Material> b = Material::Create(shader, "b");
  Ref<MeshRenderer> renderer = SceneObject::Create("fx")->Attach<MeshRenderer>();
};

TEST_F(RendererTest, SlotMaterialArrayGetIsACopy) {
  EXPECT_FALSE(renderer->slotMaterial());
  renderer->SetSlotMaterials({a, {}, b});
  auto slots = renderer->slotMaterials();
  slots[0] = b;
  EXPECT_EQ(renderer->slotMaterial(), a);  // changing the copy changes nothing
  renderer->SetSlotMaterials(slots);
  EXPECT_EQ(renderer->slotMaterial(), b);
  EXPECT_EQ(renderer->materialCount(), 3u);
}

TEST_F(RendererTest, FirstInstanceAccessCopiesEverySlotAndLaterAccessesReturnTheSameCopies) {
  renderer->SetSlotMaterials({a, {}, b});
  auto first = renderer->materials();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(first[0], a);
  EXPECT_TRUE(first[1] == nullptr);  // an empty slot stays empty
  EXPECT_NE(first[2], b);
  EXPECT_EQ(first[0]->name(), "a");
  EXPECT_EQ(renderer->slotMaterials(), first);  // the copies replaced the shared slots
  EXPECT_EQ(renderer->materials(), first);
  EXPECT_EQ(renderer->material(), first[0]);
  EXPECT_TRUE(renderer->Owns(first[2]));
  EXPECT_FALSE(renderer->Owns(a));

  first[0]->SetRenderQueue(3333);
  EXPECT_NE(a->renderQueue(), 3333);  // the asset is untouched
}

TEST_F(RendererTest, ANewSlotMaterialIsCopiedAgainOnTheNextInstanceAccess) {
  renderer->SetSlotMaterial(a);
  Ref<Material> copyOfA = renderer->material();
  renderer->SetSlotMaterial(b);
  // Setting b replaced the copy of a in the slot, so this call may not hand back the earlier
  // instance.
  Ref<Material> copyOfB = renderer->material();
  EXPECT_NE(copyOfB, b);
  EXPECT_NE(copyOfB, copyOfA);
  EXPECT_EQ(copyOfB->name(), "b");
}

TEST_F(RendererTest, OwnedCopiesDieWithTheRenderer) {
  renderer->SetSlotMaterial(a);
  Ref<Material> copy = renderer->material();
  DestroyNow(&renderer->sceneObject());
  EXPECT_TRUE(copy == nullptr);
  EXPECT_FALSE(a == nullptr);
}

TEST_F(RendererTest, TemplatesNameSlotMaterials) {
  // The first entry describes fx_add in place and the second only names it, so both slots have to
  // end up with the same material rather than two equal ones.
  const auto tree = nlohmann::json::parse(R"({"name": "root", "components": [{"type": "MeshRenderer", "fields": {
      "materials": [{"name": "fx_add", "shader": "Particles/Additive", "renderQueue": 3050}, "fx_add"],
      "sortingOrder": 7, "drawLayerName": "UI"}}]})");
  Ref<SceneObject> root = BuildObjectTree(tree, nullptr);
  ASSERT_TRUE(root);
  Ref<MeshRenderer> r = root->Find<MeshRenderer>();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->materialCount(), 2u);
  EXPECT_EQ(r->materialSlots()[0], r->materialSlots()[1]);  // one material for both names
  EXPECT_EQ(r->slotMaterial(), RenderLibrary::FindMaterial("fx_add"));
  EXPECT_EQ(r->slotMaterial()->renderQueue(), 3050);
  EXPECT_EQ(r->sortingOrder, 7);
  EXPECT_EQ(r->drawLayerName, "UI");
}

TEST_F(RendererTest, AnUnknownMaterialNameLogsAndLeavesTheSlotEmpty) {
  const auto tree = nlohmann::json::parse(
      R"({"name": "root", "components": [{"type": "MeshRenderer", "fields": {"materials": ["nowhere"]}}]})");
  Ref<SceneObject> root = BuildObjectTree(tree, nullptr);
  // A bad name costs only its slot: the tree is still built and the renderer attached.
  ASSERT_TRUE(root);
  EXPECT_TRUE(log.Has(LogLevel::Error, "material: no material named \"nowhere\"")) << log.Dump();
  EXPECT_FALSE(root->Find<MeshRenderer>()->slotMaterial());
}

}  // namespace
