/*
 * Tests shaders, materials, textures and the global shader values. Shaders are registered by name
 * and materials start from a shader's render queue, then hold their own values. Properties can be
 * reached by name or by a stable integer id. Handles to shaders and materials are not owners: once
 * the asset is removed or destroyed, each handle tested here compares equal to null.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/ShaderGlobals.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class MaterialTest : public EngineTest {};

TEST_F(MaterialTest, ShadersAreFoundByNameAndPropertyIdsAreStable) {
  EXPECT_FALSE(Shader::Find("Unlit/Transparent Colored"));
  Ref<Shader> shader = Shader::Add("Unlit/Transparent Colored", 3100);
  EXPECT_EQ(Shader::Find("Unlit/Transparent Colored"), shader);
  // The second call passes no queue, and the 3100 of the first registration stays in force.
  EXPECT_EQ(Shader::Add("Unlit/Transparent Colored"), shader);  // registering again keeps the first
  EXPECT_EQ(shader->renderQueue(), 3100);

  const int stencil = Shader::PropertyId("_StencilRef");
  EXPECT_EQ(Shader::PropertyId("_StencilRef"), stencil);
  EXPECT_NE(Shader::PropertyId("_StencilComp"), stencil);

  Shader::Remove("Unlit/Transparent Colored");
  EXPECT_FALSE(Shader::Find("Unlit/Transparent Colored"));
  EXPECT_TRUE(shader == nullptr);  // a held handle sees the removal
}

TEST_F(MaterialTest, RenderQueueIsStoredUnclamped) {
  Ref<Material> m = Material::Create(Shader::Add("s", 2450));
  EXPECT_EQ(m->renderQueue(), 2450);  // the shader's queue to start with
  // Covers a negative queue, zero and very large ones: each must be read back exactly as it was
  // set.
  for (int q : {-1, 0, 3000, 6005, 100000}) {
    m->SetRenderQueue(q);
    EXPECT_EQ(m->renderQueue(), q);
  }
}

TEST_F(MaterialTest, CopyIsANewMaterialWithTheSameValues) {
  Ref<Texture> tex = Texture::Create("atlas", 64, 32);
  Ref<Material> m = Material::Create(Shader::Add("s"), "ui");
  m->SetRenderQueue(3050);
  m->SetInt("_StencilComp", 3);
  m->SetFloat("_Cutoff", 0.25f);
  // Set by id here while the values above are set by name; the copy must carry both.
  m->SetVector(Shader::PropertyId("_Tint"), {1, 2, 3, 4});
  m->SetMainTexture(tex);

  Ref<Material> copy = Material::CreateCopy(*m);
  EXPECT_NE(copy, m);
  EXPECT_EQ(copy->name(), "ui");
  EXPECT_EQ(copy->shader(), m->shader());
  EXPECT_EQ(copy->renderQueue(), 3050);
  EXPECT_EQ(copy->GetInt("_StencilComp"), 3);
  EXPECT_FLOAT_EQ(copy->GetFloat("_Cutoff"), 0.25f);
  EXPECT_EQ(copy->GetVector(Shader::PropertyId("_Tint")), (Vector4{1, 2, 3, 4}));
  EXPECT_EQ(copy->mainTexture(), tex);

  copy->SetInt("_StencilComp", 8);
  EXPECT_EQ(m->GetInt("_StencilComp"), 3);  // the copy is independent
  // A property that was never set reads as zero instead of failing.
  EXPECT_EQ(m->GetInt("_Never"), 0);
}

TEST_F(MaterialTest, DestroyedAssetsTurnNullAndAreFreedAtTheEndOfTheFrame) {
  // Counts are compared with this start value, so assets that already exist do not matter.
  const size_t before = RenderAssets::count();
  Ref<Material> m = Material::Create(Shader::Add("s"));
  Ref<Material> other = m;
  EXPECT_EQ(RenderAssets::count(), before + 1);
  RenderAssets::Destroy(m);
  // Destroyed through one handle, yet the other turns null as well.
  EXPECT_TRUE(other == nullptr);
  // The count drops at once, before the frame ends.
  EXPECT_EQ(RenderAssets::count(), before);
  RenderAssets::Destroy(other);  // a second destroy does nothing
  // Runs a frame to its end, where the destroyed material is freed, with the null handles still in
  // scope.
  Step();
}

TEST_F(MaterialTest, GlobalsAreReadBack) {
  Ref<Texture> map = Texture::Create("map", 512, 512);
  ShaderGlobals::SetTexture("_TerrainDiffuse", map);
  ShaderGlobals::SetFloat("_OrthographicCamSize", 70.5f);
  ShaderGlobals::SetVector("_OrthographicCamPos", {1, 10, 2, 0});
  EXPECT_EQ(ShaderGlobals::GetTexture("_TerrainDiffuse"), map);
  // Name and id lead to the same stored value.
  EXPECT_EQ(ShaderGlobals::GetTexture(Shader::PropertyId("_TerrainDiffuse")), map);
  EXPECT_FLOAT_EQ(ShaderGlobals::GetFloat("_OrthographicCamSize"), 70.5f);
  EXPECT_EQ(ShaderGlobals::GetVector("_OrthographicCamPos"), (Vector4{1, 10, 2, 0}));
  EXPECT_FALSE(ShaderGlobals::Has(Shader::PropertyId("_Unset")));
  // Globals are reached through static calls and belong to no object, so they stay until cleared.
  ShaderGlobals::Clear();
  EXPECT_FALSE(ShaderGlobals::Has(Shader::PropertyId("_TerrainDiffuse")));
}

}  // namespace
