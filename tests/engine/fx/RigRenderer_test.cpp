/*
 * Checks which material a rig is drawn with and who owns the material copies made by renderers.
 * The drawn material comes from the rig data's first material, passes through the override map and
 * reaches the slot of the mesh renderer on the same object, where the tests read it after a Step.
 * Copies made through a renderer die with it, while the materials they were copied from live on.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleRenderer.h"
#include "engine/fx/RigAnimation.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class RigRendererTest : public EngineTest {
 protected:
  Ref<Material> NewMaterial(const char* name) { return Material::Create(Shader::Add("Test/Rig"), name); }
  // The fixture owns the atlas and the data, since a Ref does not keep its target alive. Each call
  // replaces the previous pair, so references from an earlier call must not be used afterwards.
  Ref<RigData> NewData(Ref<Material> primary) {
    atlas = std::make_unique<RigAtlas>("atlas");
    atlas->primaryMaterial = std::move(primary);
    data = std::make_unique<RigData>("rig");
    data->atlases.push_back(Ref<RigAtlas>(atlas.get()));
    return Ref<RigData>(data.get());
  }
  std::unique_ptr<RigAtlas> atlas;
  std::unique_ptr<RigData> data;
};

TEST_F(RigRendererTest, DrawsThroughTheMeshRendererBesideItWithTheOverrideMap) {
  auto primary = NewMaterial("primary");
  auto other = NewMaterial("other");
  auto obj = SceneObject::Create("rig");
  auto rig = obj->Attach<RigAnimation>();
  ASSERT_EQ(obj->FindAll<MeshRenderer>().size(), 1u);  // put beside it on waking
  EXPECT_TRUE(obj->Has<RigRenderer>());
  rig->data = NewData(primary);
  Step();
  auto mesh = obj->Find<MeshRenderer>();
  EXPECT_TRUE(mesh->slotMaterial() == primary);

  rig->SetMaterialOverride(primary, other);
  rig->SetMaterialOverride(primary, other);  // replaces, does not add
  // The map is keyed by the original material, so setting the same key twice leaves one entry.
  EXPECT_EQ(rig->overrideCount(), 1u);
  Step();
  EXPECT_TRUE(mesh->slotMaterial() == other);
  rig->RemoveMaterialOverride(primary);
  // The argument is the key, and this material was only ever a replacement value.
  rig->RemoveMaterialOverride(other);  // not a key: nothing happens
  EXPECT_EQ(rig->overrideCount(), 0u);
  Step();
  EXPECT_TRUE(mesh->slotMaterial() == primary);
}

TEST_F(RigRendererTest, MissingAtlasOrMaterialGivesNoMaterialAndOwnedCopiesGoWithTheComponent) {
  auto obj = SceneObject::Create("rig");
  auto rig = obj->Attach<RigRenderer>();
  EXPECT_FALSE(rig->DrawnMaterial());  // no data
  // An empty reference gives an atlas that exists but has no primary material.
  rig->data = NewData({});
  EXPECT_FALSE(rig->DrawnMaterial());  // an atlas without material
  data->atlases.clear();
  EXPECT_FALSE(data->FirstMaterial());  // no atlas

  auto source = NewMaterial("src");
  Ref<Material> copy = rig->MakeOwnedCopy(*source);
  EXPECT_TRUE(copy);
  EXPECT_FALSE(copy == source);
  DestroyNow(obj);
  // The copy goes with its renderer, while the source, which the renderer does not own, stays.
  EXPECT_FALSE(copy);
  EXPECT_TRUE(source);
}

TEST_F(RigRendererTest, ParticleRendererKeepsItsTrailAndDestroysItsOwnCopies) {
  auto main = NewMaterial("main");
  auto obj = SceneObject::Create("ps");
  auto pr = obj->Attach<ParticleRenderer>();
  pr->SetSlotMaterial(main);
  pr->trailMaterial = main;
  Ref<Material> trail = pr->MakeOwnedCopy(*main);
  // Asking for the material yields an instance that the renderer owns, unlike the shared one put
  // in the slot.
  Ref<Material> instance = pr->material();
  EXPECT_TRUE(pr->Owns(instance));
  Destroy(obj);
  // Destroy, unlike DestroyNow above, is checked only after a frame has run.
  Step();
  EXPECT_FALSE(trail);
  EXPECT_FALSE(instance);
  // The shared material survives although it was both the slot's and the trail's material.
  EXPECT_TRUE(main);
}

TEST_F(RigRendererTest, AnimationTimeFollowsItsSpeed) {
  auto obj = SceneObject::Create("rig");
  auto anim = obj->Attach<RigAnimation>();
  anim->SetAnimation("idle", true);
  anim->timeScale = 2;
  Frames(4, 0.25);
  // 4 frames * 0.25 s * time scale 2 = 2.0.
  EXPECT_FLOAT_EQ(anim->trackTime(), 2.0f);
  EXPECT_EQ(anim->animationName, "idle");
}

}  // namespace
