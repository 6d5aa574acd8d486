#include <gtest/gtest.h>

#include "effects/ui/AnimationCurveList.h"
#include "effects/ui/KPUIRenderQueueToWidget.h"
#include "effects/ui/UISprite_shader.h"
#include "engine/fx/BoxCollider.h"
#include "engine/io/BuiltinResources.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderLibrary.h"
#include "engine/ui/DrawCall.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// The demo panel template: sprites of one atlas at depths 0 and 2 around a widget of another
// material at depth 1, a follower under the button, a grid of bets and a list of curves.
class PanelTemplateTest : public testing_support::EngineTest {
 protected:
  // The root has to point at the fixtures before LoadTemplate looks up a name.
  PanelTemplateTest() { BuiltinResources::SetRoot(std::filesystem::path(VANTOR_SOURCE_DIR) / "tests/fixtures/ui"); }
};

TEST_F(PanelTemplateTest, APanelWithWidgetsAndAFollowerComesFromTheTemplate) {
  Ref<Template> demo = BuiltinResources::LoadTemplate("PanelDemo");
  ASSERT_TRUE(demo);
  Ref<SceneObject> root = demo->Spawn();
  ASSERT_TRUE(root);
  EXPECT_TRUE(log.texts(LogLevel::Error).empty()) << log.Dump();
  Step();

  Ref<Panel> panel = root->Find<Panel>();
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->drawCalls().size(), 3u);
  const char* materials[] = {"demo_atlas", "demo_icons", "demo_atlas"};
  for (size_t i = 0; i < 3; ++i) {
    const Ref<DrawCall>& dc = panel->drawCalls()[i];
    EXPECT_EQ(dc->baseMaterial()->name(), materials[i]);
    EXPECT_EQ(dc->renderQueue(), 3000 + static_cast<int>(i));
    EXPECT_EQ(dc->meshRenderer()->sortingOrder, 5);
    EXPECT_EQ(dc->meshRenderer()->drawLayerName, "UI");
  }
  EXPECT_EQ(root->FindPath("Background")->Find<Sprite>()->width(), 400);
  EXPECT_EQ(RenderLibrary::FindMaterial("demo_atlas")->mainTexture()->width(), 256);

  auto follower = root->FindPath("Button/Glow")->Find<Common::UITool::KPUIRenderQueueToWidget>();
  ASSERT_TRUE(follower);
  EXPECT_EQ(panel->sortList().size(), 1u);
  panel->updateUISort();
  EXPECT_EQ(follower->widget, root->FindPath("Button")->Find<Widget>());
  EXPECT_EQ(RenderLibrary::FindMaterial("demo_glow")->renderQueue(), 3003);

  EXPECT_EQ(root->FindPath("Bets/gunBet2")->transform().localPosition.x, 0);
  EXPECT_EQ(root->FindPath("Bets/gunBet10")->transform().localPosition.x, 100);

  auto curves = root->FindPath("Curves")->Find<Common::UITool::AnimationCurveList>();
  ASSERT_EQ(curves->curves.size(), 2u);
  EXPECT_FLOAT_EQ(curves->curves[0].ValueAt(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(curves->curves[1].ValueAt(2), 3);
  EXPECT_FLOAT_EQ(curves->curves[1].ValueAt(1), 1.75f);  // 2 without the second key's slope of 1

  // The grey look through the template's button, collider included.
  Shader::Add(Common::UITool::UISprite_shader::kGreyShader);
  root->FindPath("Button")->Find<Common::UITool::UISprite_shader>()->SetEnabled(false);
  EXPECT_FALSE(root->FindPath("Button")->Find<BoxCollider>()->enabled());
  Step();
  EXPECT_EQ(panel->drawCalls()[2]->baseMaterial()->shader()->name(), "Unlit/Transparent Colored Grey");
}

}  // namespace
