#include <gtest/gtest.h>

#include <filesystem>

#include "EffectTest.h"
#include "effects/ui/UIParticle_ParticleSystem.h"
#include "effects/ui/UIParticle_Renderer.h"
#include "effects/ui/UIParticle_Skeleton.h"
#include "engine/io/BuiltinResources.h"
#include "engine/render/RenderLibrary.h"

namespace effects_test {
namespace {

class EffectTemplateTest : public testing_support::EngineTest {
 protected:
  EffectTemplateTest() {
    Application::SetPlaying(true);
    std::filesystem::copy_file(std::filesystem::path(VANTOR_SOURCE_DIR) / "tests/effects/ui/fixtures/EffectPanel.template",
                               resources / "EffectPanel.template");
  }
};

// Queue of the draw call that draws a widget of the panel.
int QueueOf(SceneObject& object) { return object.Find<Widget>()->drawCall()->renderQueue(); }

TEST_F(EffectTemplateTest, EffectMaterialsDrawStrictlyBetweenTheSpritesAroundTheEffectRoot) {
  Ref<Template> tpl = BuiltinResources::LoadTemplate("EffectPanel");
  ASSERT_TRUE(tpl);
  Ref<SceneObject> ui = tpl->Spawn();
  ASSERT_TRUE(ui);
  Frames(3);

  SceneObject& effect = *ui->FindChild("effect");
  auto ctl = effect.Find<UIEffectController>();
  ASSERT_TRUE(ctl->HaveInit());
  // Groups: 3000 (sparks, ring base) and 3050 (ring glow and top, dragon).
  std::vector<std::pair<int, int>> groups;
  for (auto& g : ctl->groups()) groups.emplace_back(g->GetOriginRenderQueue(), g->Depth());
  EXPECT_EQ(groups, (std::vector<std::pair<int, int>>{{3000, 3}, {3050, 4}}));

  const int below = QueueOf(*ui->FindChild("background"));
  const int above = QueueOf(*ui->FindChild("frame"));
  SceneObject& sparks = *effect.FindChild("sparks");
  SceneObject& ring = *effect.FindChild("ring");
  SceneObject& dragon = *effect.FindChild("dragon");
  auto ps = sparks.Find<ParticleRenderer>();
  auto mesh = ring.Find<MeshRenderer>();
  auto rigMesh = dragon.Find<MeshRenderer>();
  std::vector<Ref<Material>> drawn{ps->slotMaterial(), ps->trailMaterial, rigMesh->slotMaterial()};
  for (auto& m : mesh->materialSlots()) drawn.push_back(m);
  for (auto& m : drawn) {
    ASSERT_TRUE(m);
    SCOPED_TRACE(m->name());
    EXPECT_GT(m->renderQueue(), below);
    EXPECT_LT(m->renderQueue(), above);
    EXPECT_EQ(m->GetInt("_StencilRef"), 1);
    EXPECT_EQ(m->GetInt("_StencilComp"), 3);
  }
  // Layered by group: the ring's base slot and the sparks below its other slots and the dragon.
  EXPECT_LT(mesh->materialSlots()[1]->renderQueue(), mesh->materialSlots()[0]->renderQueue());
  EXPECT_LT(ps->slotMaterial()->renderQueue(), rigMesh->slotMaterial()->renderQueue());
  EXPECT_LT(mesh->materialSlots()[1]->renderQueue(), mesh->materialSlots()[2]->renderQueue());
  // The renderers take the panel's sorting order; the shared assets stay as they were.
  EXPECT_EQ(mesh->sortingOrder, 4);
  EXPECT_EQ(RenderLibrary::FindMaterial("fx_ring_top")->renderQueue(), 3050);
  EXPECT_EQ(dragon.Find<UIParticle_Skeleton>()->width(), 4);

  // The effect moves above the front sprite.
  ctl->Depth = 9;
  Frames(2);
  const int front = QueueOf(*ui->FindChild("frame"));
  for (auto& m : drawn) EXPECT_GT(m->renderQueue(), front);
}

}  // namespace
}  // namespace effects_test
