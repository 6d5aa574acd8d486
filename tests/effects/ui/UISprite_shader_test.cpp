/*
 * Covers a sprite that can switch to a grey look and back, together with its collider and its
 * visibility. Going grey makes a new material with the grey shader and the current texture, then
 * disables and enables the panel so that the next update builds draw calls with it. The sprite
 * owns that material and destroys it when the look ends, is renewed or the sprite itself goes. If
 * the shader or source material is absent, the old look stays and an error is logged.
 */
#include <gtest/gtest.h>

#include "effects/ui/UISprite_shader.h"
#include "engine/fx/BoxCollider.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/DrawCall.h"
#include "support/EngineTest.h"

using namespace engine;
using Common::UITool::UISprite_shader;

namespace {

// The members are built in the order they are declared and before the constructor body, so root
// must stay first: panel, atlas and button are created on it. The body may then use atlas, texture
// and sprite.
class GreySpriteTest : public testing_support::EngineTest {
 protected:
  GreySpriteTest() {
    Shader::Remove(UISprite_shader::kGreyShader);  // the registry is the process's
    atlas->spriteMaterial = Material::Create(Shader::Add("Unlit/Transparent Colored"), "atlas");
    atlas->spriteMaterial->SetMainTexture(texture);
    sprite->atlas = atlas;
  }
  // Kept out of the constructor so that a test can start without the shader and check the error
  // path.
  void AddGreyShader() { Shader::Add(UISprite_shader::kGreyShader); }

  Ref<SceneObject> root = SceneObject::Create("UIRoot");
  Ref<Panel> panel = root->Attach<Panel>();
  Ref<Atlas> atlas = SceneObject::Create("atlas", *root)->Attach<Atlas>();
  Ref<Texture> texture = Texture::Create("atlas_tex", 256, 256);
  Ref<SceneObject> button = SceneObject::Create("button", *root);
  Ref<UISprite_shader> sprite = button->Attach<UISprite_shader>();
};

TEST_F(GreySpriteTest, SetGrayDrawsWithAGreyCopyOfTheTextureAndRebuildsThePanel) {
  AddGreyShader();
  Step();
  Ref<DrawCall> before = sprite->drawCall();
  ASSERT_TRUE(before);
  int released = 0;
  // Counts the release of the old draw call. It has to be installed before SetGray, which releases
  // it within the call and not at the next step.
  before->onRenderQueueDes = [&] { ++released; };

  sprite->SetGray();
  EXPECT_EQ(released, 1);  // the panel was disabled and enabled
  Ref<Material> grey = sprite->grayMaterial();
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->shader()->name(), "Unlit/Transparent Colored Grey");
  EXPECT_EQ(grey->mainTexture(), texture);
  EXPECT_EQ(sprite->material(), grey);
  // The rebuilt panel hands out a draw call only when it updates, so the material in use can be
  // checked only after this step.
  Step();
  ASSERT_TRUE(sprite->drawCall());
  EXPECT_EQ(sprite->drawCall()->baseMaterial(), grey);

  sprite->SetNormal();
  EXPECT_FALSE(sprite->grayMaterial());
  // The local reference does not keep the material alive; it compares equal to null once the
  // material is destroyed.
  EXPECT_TRUE(grey == nullptr);  // the sprite's grey material is destroyed with the look
  Step();
  EXPECT_EQ(sprite->drawCall()->baseMaterial(), atlas->spriteMaterial);
}

TEST_F(GreySpriteTest, SetGrayTwiceKeepsTheTextureAndDestroysTheFirstGreyMaterial) {
  AddGreyShader();
  sprite->SetGray();
  Ref<Material> first = sprite->grayMaterial();
  // The sprite is already grey here, so the second copy must still end up with the atlas texture
  // although the first grey material is destroyed.
  sprite->SetGray();
  ASSERT_TRUE(sprite->grayMaterial());
  EXPECT_EQ(sprite->grayMaterial()->mainTexture(), texture);
  EXPECT_TRUE(first == nullptr);
}

TEST_F(GreySpriteTest, WithoutTheGreyShaderOrAMaterialTheLookStaysAndAnErrorIsLogged) {
  sprite->SetGray();
  EXPECT_FALSE(sprite->grayMaterial());
  EXPECT_EQ(sprite->material(), atlas->spriteMaterial);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "UISprite_shader: no shader \"Unlit/Transparent Colored Grey\"; button keeps its look"))
      << log.Dump();

  AddGreyShader();
  // The shader is now registered, so the call gets as far as the material. With the atlas removed
  // there is none to copy, which leads to the second message.
  sprite->atlas = {};
  sprite->SetGray();
  EXPECT_FALSE(sprite->grayMaterial());
  EXPECT_TRUE(log.Has(LogLevel::Error, "UISprite_shader: button has no material to grey; it keeps its look"));
}

TEST_F(GreySpriteTest, SetEnabledSwitchesTheColliderWithTheLook) {
  AddGreyShader();
  Step();
  // This switch drives the look and the collider, not the component's own enabled state, and it
  // must work when no collider is attached.
  sprite->SetEnabled(false);  // no collider: still grey, panel rebuilt
  EXPECT_TRUE(sprite->grayMaterial());
  Step();
  EXPECT_EQ(sprite->drawCall()->baseMaterial(), sprite->grayMaterial());

  auto collider = button->Attach<BoxCollider>();
  // The collider was attached after the sprite went grey, and it is still found, so the lookup
  // cannot rely on what was there at the start.
  sprite->SetEnabled(true);
  EXPECT_TRUE(collider->enabled());
  EXPECT_FALSE(sprite->grayMaterial());
  sprite->SetEnabled(false);
  EXPECT_FALSE(collider->enabled());
  EXPECT_TRUE(sprite->grayMaterial());
  EXPECT_TRUE(sprite->enabled());  // the component itself stays enabled
}

TEST_F(GreySpriteTest, SetVisibleScalesAndKeepsTheObjectActive) {
  // Hiding sets the scale to zero instead of deactivating the object. Showing writes (1, 1, 1),
  // the scale this button started with.
  sprite->SetVisible(false);
  EXPECT_EQ(button->transform().localScale, (Vector3{0, 0, 0}));
  EXPECT_TRUE(button->activeSelf());
  sprite->SetVisible(true);
  EXPECT_EQ(button->transform().localScale, (Vector3{1, 1, 1}));
}

TEST_F(GreySpriteTest, DestroyingTheSpriteDestroysItsGreyMaterial) {
  AddGreyShader();
  sprite->SetGray();
  Ref<Material> grey = sprite->grayMaterial();
  // Destroying only the sprite component is enough; the button object and its panel remain.
  DestroyNow(sprite);
  EXPECT_TRUE(grey == nullptr);
}

}  // namespace
