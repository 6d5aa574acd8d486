/*
 * Checks the texture side of rendering: a render texture makes its pixels on first access, a
 * camera clears and covers them, and a readable texture copies them back from the render texture
 * made active beforehand. Covered counts pixels with some alpha, so several results are pixel
 * counts that can be worked out by hand. Later tests build object trees from JSON and follow the
 * targetTexture field into RenderLibrary, where textures are found by name.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ReadableTexture.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderLibrary.h"
#include "engine/render/RenderTexture.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class RenderTextureTest : public EngineTest {};

int Covered(const std::vector<Color>& pixels) {
  int n = 0;
  for (const Color& c : pixels) n += c.a > 0 ? 1 : 0;
  return n;
}

TEST_F(RenderTextureTest, PixelsAreMadeOnFirstUseAndFreedByRelease) {
  auto rt = RenderTexture::Create(4, 3, 24);
  EXPECT_EQ(rt->width(), 4);
  EXPECT_EQ(rt->height(), 3);
  EXPECT_EQ(rt->depthBits(), 24);
  EXPECT_FALSE(rt->IsCreated());
  rt->SetPixel(3, 2, {1, 0, 0, 1});
  rt->SetPixel(4, 2, {1, 1, 1, 1});   // outside: ignored
  rt->SetPixel(-1, 0, {1, 1, 1, 1});  // outside: ignored
  EXPECT_TRUE(rt->IsCreated());
  EXPECT_EQ(rt->GetPixel(3, 2), (Color{1, 0, 0, 1}));
  EXPECT_EQ(Covered(rt->pixels()), 1);
  rt->Release();
  EXPECT_FALSE(rt->IsCreated());
  EXPECT_EQ(rt->releaseCount(), 1);
  EXPECT_EQ(rt->GetPixel(3, 2), (Color{0, 0, 0, 0}));  // made again, cleared
}

TEST_F(RenderTextureTest, ReadPixelsCopiesFromTheActiveRenderTexture) {
  auto rt = RenderTexture::Create(4, 4, 0);
  // The last two numbers are an exclusive corner, not a size: x runs over 1 and 2, y over 1 alone.
  // That gives the 2 covered pixels counted below, where a 3 by 2 block would give 6.
  rt->FillRect(1, 1, 3, 2, {0.5f, 0.5f, 0.5f, 1});
  auto readable = ReadableTexture::Create(4, 4);
  EXPECT_FALSE(readable->ReadPixels({0, 0, 4, 4}, 0, 0));
  EXPECT_TRUE(log.Has(LogLevel::Error, "ReadPixels: no active render texture to read from"));
  RenderTexture::SetActive(rt);
  EXPECT_TRUE(readable->ReadPixels({0, 0, 4, 4}, 0, 0));
  readable->Apply();
  EXPECT_EQ(readable->applyCount(), 1);
  EXPECT_EQ(Covered(readable->GetPixels()), 2);
  EXPECT_EQ(readable->GetPixel(2, 1), (Color{0.5f, 0.5f, 0.5f, 1}));
  // A block partly outside either texture copies what overlaps.
  auto small = ReadableTexture::Create(2, 2);
  // Source column 1 would land at column -1 and is dropped, so source column 2 becomes column 0.
  // The block also runs past the right edge of the 4 by 4 source, and the call still returns true.
  EXPECT_TRUE(small->ReadPixels({1, 0, 4, 4}, -1, 0));
  EXPECT_EQ(small->GetPixel(0, 1), (Color{0.5f, 0.5f, 0.5f, 1}));  // from (2, 1)
  EXPECT_EQ(small->GetPixel(1, 1), (Color{0, 0, 0, 0}));          // from (3, 1)
  small->Resize(3, 1);
  EXPECT_EQ(small->GetPixels().size(), 3u);
  EXPECT_EQ(Covered(small->GetPixels()), 0);
}

TEST_F(RenderTextureTest, ARenderClearsTheTargetAndCoversTheRenderersOfTheCullingMask) {
  // An orthographic camera looking down +z over a 10 x 10 pixel target of 10 x 10 units.
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  camera->orthographic = true;
  // Half the visible height: 5 gives 10 units, and with an aspect of 1 a unit maps to one pixel.
  // World x = -5 is therefore the left edge of pixel 0.
  camera->orthographicSize = 5;
  camera->aspect = 1;
  camera->backgroundColor = {0, 0, 0, 0};
  auto rt = RenderTexture::Create(10, 10, 24);
  // Opaque red everywhere first; a render that skipped the clear would leave 100 covered pixels
  // instead of 8.
  rt->Fill({1, 0, 0, 1});
  camera->targetTexture = rt;
  EXPECT_EQ(camera->pixelWidth(), 10);

  auto box = SceneObject::Create("box")->Attach<MeshRenderer>();
  box->bounds = {{-3, -3, 5}, {4, 2, 1}};  // x -5..-1, y -4..-2: pixels 0..3 x 1..2
  auto other = SceneObject::Create("other")->Attach<MeshRenderer>();
  other->sceneObject().SetLayer(3);
  // Centre, then size: x and y run from 1 to 3, which is pixels 6 and 7 both ways, so this box
  // adds 4 pixels to the 8 once its layer is let through.
  other->bounds = {{2, 2, 5}, {2, 2, 2}};
  camera->cullingMask = 1;  // layer 0 only
  camera->Render();
  EXPECT_EQ(Covered(rt->pixels()), 8);
  EXPECT_EQ(rt->GetPixel(0, 1), (Color{1, 1, 1, 1}));
  EXPECT_EQ(rt->GetPixel(3, 2), (Color{1, 1, 1, 1}));
  EXPECT_EQ(rt->GetPixel(4, 2), (Color{0, 0, 0, 0}));

  camera->cullingMask = -1;
  camera->Render();
  EXPECT_EQ(Covered(rt->pixels()), 12);
  // An inactive object and a disabled renderer are two separate ways out of a render. The camera
  // still clears, so the count drops to 0, and the empty render still counts in renderCount.
  box->sceneObject().Activate(false);
  other->SetEnabled(false);
  camera->Render();
  EXPECT_EQ(Covered(rt->pixels()), 0);
  EXPECT_EQ(camera->renderCount(), 3);
}

TEST_F(RenderTextureTest, MeshClearAndBounds) {
  auto mesh = Mesh::Create("Test");
  mesh->SetStorageFlags(Mesh::kNeverSaved);
  EXPECT_EQ(mesh->storageFlags(), 52);
  EXPECT_EQ(mesh->bounds(), Bounds{});
  mesh->vertices = {{-1, 0, 0}, {3, 2, 0}, {1, -2, 4}};
  mesh->triangles = {0, 1, 2};
  // Smallest corner (-1, -2, 0) and largest (3, 2, 4) give the centre (1, 0, 2) and the size (4,
  // 4, 4).
  EXPECT_EQ(mesh->bounds(), (Bounds{{1, 0, 2}, {4, 4, 4}}));
  mesh->Clear(false);
  EXPECT_TRUE(mesh->vertices.empty());
  // Clear(false) gives the memory back as well; a plain vector clear leaves the capacity as it
  // was.
  EXPECT_EQ(mesh->vertices.capacity(), 0u);
  EXPECT_TRUE(mesh->triangles.empty());
  EXPECT_EQ(mesh->clearCount(), 1);
  RenderAssets::Destroy(mesh);
  EXPECT_EQ(mesh, nullptr);
}

// A template names a render texture as it names a material: described once, then by name.
TEST_F(RenderTextureTest, ATemplateDescribesARenderTextureOnceAndNamesItElsewhere) {
  const auto tree = nlohmann::json::parse(R"({"name": "root", "children": [
    {"name": "a", "components": [{"type": "Camera", "fields": {
      "targetTexture": {"name": "map", "width": 8, "height": 4, "depthBits": 24}}}]},
    {"name": "b", "components": [{"type": "Camera", "fields": {"targetTexture": "map"}}]},
    {"name": "c", "components": [{"type": "Camera", "fields": {
      "targetTexture": {"name": "map", "width": 2, "height": 2}}}]}]})");
  Ref<SceneObject> root = BuildObjectTree(tree, nullptr);
  ASSERT_TRUE(root);
  // The second description of "map", under c, is no error: its 2 by 2 size is passed over without
  // a log line.
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
  Ref<RenderTexture> rt = root->FindChild("a")->Find<Camera>()->targetTexture;
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->name(), "map");
  EXPECT_EQ(rt->width(), 8);
  EXPECT_EQ(rt->height(), 4);
  EXPECT_EQ(rt->depthBits(), 24);
  EXPECT_EQ(root->FindChild("b")->Find<Camera>()->targetTexture, rt);
  EXPECT_EQ(root->FindChild("c")->Find<Camera>()->targetTexture, rt);  // known by then: the first one
  EXPECT_EQ(RenderLibrary::FindTexture("map"), rt);
}

TEST_F(RenderTextureTest, ARenderTextureThatCannotBeNamedLogsAndStaysUnset) {
  // Registered so that the "plain" case meets a name that exists but belongs to no render texture,
  // rather than an unknown name.
  RenderLibrary::AddTexture(Texture::Create("plain", 4, 4));
  const std::pair<const char*, const char*> cases[] = {
      {R"("nowhere")", "render texture: no render texture named \"nowhere\""},
      {R"("plain")", "render texture: \"plain\" is a texture of another kind"},
      // A name from a bundle's template cannot start a log line of its own.
      {R"("a\nERROR forged")", "render texture: no render texture named \"a\\nERROR forged\""},
      {R"(7)", "render texture: expected a name or a description"},
      {R"({"width": 4, "height": 4})", "render texture: a description needs a name, and a width and height from 1 to 16384"},
      {R"({"name": "flat", "width": 4, "height": 0})", "render texture: a description needs a name, and a width and height from 1 to 16384"},
      {R"({"name": "huge", "width": 16385, "height": 4})", "render texture: a description needs a name, and a width and height from 1 to 16384"},
      {R"({"name": "deep", "width": 4, "height": 4, "depthBits": -1})", "render texture: a description needs a name, and a width and height from 1 to 16384"},
  };
  for (const auto& [field, error] : cases) {
    log.Clear();
    const auto tree = nlohmann::json::parse(std::string(R"({"name": "root", "components": [{"type": "Camera", "fields": {"targetTexture": )") +
                                            field + "}}]}");
    Ref<SceneObject> root = BuildObjectTree(tree, nullptr);
    // A bad field costs only itself: the tree is still built, the camera is there, and its target
    // stays null.
    ASSERT_TRUE(root) << field;
    EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{error})) << field;
    EXPECT_TRUE(root->Find<Camera>()->targetTexture == nullptr) << field;
  }
  EXPECT_TRUE(RenderLibrary::FindTexture("flat") == nullptr);
}

}  // namespace
