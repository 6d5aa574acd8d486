/*
 * Checks which material a sprite draws with: none without an atlas, then the atlas's, then its own
 * once set. The getter is read directly, the draw call after a Step.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Sprite.h"

using namespace engine;

namespace {

class SpriteTest : public ui_test::UiFixture {};

TEST_F(SpriteTest, DrawsWithItsOwnMaterialElseTheAtlasMaterial) {
  auto atlas = SceneObject::Create("atlas", *root)->Attach<Atlas>();
  atlas->spriteMaterial = Mat("atlas");
  auto sprite = SceneObject::Create("sprite", *root)->Attach<Sprite>();
  EXPECT_FALSE(sprite->material());
  sprite->atlas = atlas;
  // Mat returns the same object for the same name, so this compares identity.
  EXPECT_EQ(sprite->material(), Mat("atlas"));
  Step();
  ASSERT_TRUE(sprite->drawCall());
  EXPECT_EQ(sprite->drawCall()->baseMaterial(), Mat("atlas"));
  sprite->SetMaterial(Mat("own"));
  EXPECT_EQ(sprite->material(), Mat("own"));
  EXPECT_EQ(sprite->ownMaterial(), Mat("own"));
  Step();
  EXPECT_EQ(sprite->drawCall()->baseMaterial(), Mat("own"));
}

}  // namespace
