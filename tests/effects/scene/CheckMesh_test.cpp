/*
 * Builds a small render texture with known pixels, lets a CheckMesh component measure it during a
 * frame, and compares the lines that the component writes to the error log. A line has the form
 * "count => figure", and the expected figures all fit count times value times 0.2. The texture
 * must be handed over before the frame is stepped, since measuring and logging happen inside the
 * step.
 */
#include <gtest/gtest.h>

#include "effects/scene/CheckMesh.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderAssets.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class CheckMeshTest : public EngineTest {
 protected:
  Ref<CheckMesh> Make(Ref<RenderTexture> texture) {
    auto check = SceneObject::Create("check")->Attach<CheckMesh>();
    check->rt = texture;
    return check;
  }
};

// A pixel counts when its squared channels add up to more than the threshold, and alpha is one of
// the channels. Three of the four pixels set here pass, which gives "3 => 0.78", or 0.26 for a
// pixel at the default value.
TEST_F(CheckMeshTest, CountsEveryPixelWithAnyChannelSet) {
  auto rt = RenderTexture::Create(4, 4, 24);
  rt->SetPixel(0, 0, {1, 1, 1, 0});  // white with alpha 0 counts
  rt->SetPixel(3, 3, {0, 0, 0, 0.5f});
  rt->SetPixel(2, 1, {0, 0, 2e-5f, 0});  // 4e-10: above the threshold of 1e-10
  rt->SetPixel(1, 2, {0, 0, 5e-6f, 0});  // 2.5e-11: below it
  Make(rt);
  Step();
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"3 => 0.78"}));
  // The measured texture is still the active one after the frame, so code that runs later in the
  // frame finds it bound.
  EXPECT_EQ(RenderTexture::active(), rt);
}

TEST_F(CheckMeshTest, AnEmptyTextureLogsZero) {
  Make(RenderTexture::Create(4, 4, 24));
  Frames(2);
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"0 => 0", "0 => 0"}));
}

TEST_F(CheckMeshTest, TheFigureUsesValueAndFollowsEachFrame) {
  auto rt = RenderTexture::Create(8, 8, 0);
  rt->FillRect(0, 0, 5, 1, {1, 0, 0, 1});
  auto check = Make(rt);
  check->value = 2;
  Step();
  rt->FillRect(0, 0, 8, 8, {1, 0, 0, 1});
  Step();
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"5 => 2", "64 => 25.6"}));
  // Large figures switch to exponent form with a capital E: 64 * 1e6 * 0.2 is 12800000.
  check->value = 1e6f;
  Step();
  EXPECT_EQ(log.texts(LogLevel::Error).back(), "64 => 1.28E+07");
}

TEST_F(CheckMeshTest, OneReadableTextureServesAllFramesAndFollowsTheSize) {
  auto rt = RenderTexture::Create(4, 4, 0);
  auto check = Make(rt);
  Step();
  // Taken after the first step, so that whatever the check creates for its own use is already in
  // the count.
  const size_t assets = RenderAssets::count();
  Frames(5);
  EXPECT_EQ(RenderAssets::count(), assets);
  auto bigger = RenderTexture::Create(6, 5, 0);
  bigger->FillRect(0, 0, 6, 5, {0, 1, 0, 1});
  check->rt = bigger;
  // Drops the lines of the six earlier frames, which measured the 4 by 4 texture.
  log.Clear();
  Step();
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"30 => 7.8"}));
  EXPECT_EQ(RenderAssets::count(), assets + 1);  // only the new render texture
}

TEST_F(CheckMeshTest, AnUnsetTextureIsReportedOnce) {
  auto check = Make(Ref<RenderTexture>());
  Frames(3);
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"CheckMesh: no render texture to measure"}));
}

// A test scene as a template: a camera renders into a render texture that the check measures.
TEST_F(CheckMeshTest, ATemplateNamesTheTextureTheCameraRendersInto) {
  // The camera's field describes the texture and names it check_rt, and the check refers to it by
  // that name alone. Both fields must end up holding the same object.
  const auto tree = nlohmann::json::parse(R"({"name": "scene", "children": [
    {"name": "camera", "components": [{"type": "Camera", "fields": {
      "targetTexture": {"name": "check_rt", "width": 4, "height": 4, "depthBits": 24}}}]},
    {"name": "check", "components": [{"type": "CheckMesh", "fields": {"rt": "check_rt", "value": 2.5}}]}]})");
  Template scene("scene", tree);
  Ref<SceneObject> root = scene.Spawn();
  ASSERT_TRUE(root);
  auto check = root->FindChild("check")->Find<CheckMesh>();
  Ref<RenderTexture> rt = root->FindChild("camera")->Find<Camera>()->targetTexture;
  ASSERT_TRUE(rt);
  EXPECT_EQ(check->rt, rt);
  // Fills 2 by 3 pixels: 6 * 2.5 * 0.2 = 3. The log is then compared at all levels, so a stray
  // warning from the template would fail the test too.
  rt->FillRect(0, 0, 2, 3, {1, 0, 0, 1});
  Step();
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"6 => 3"}));
}

}  // namespace
