/*
 * Steps a terrain map component through simulated frames and checks how it fits a capture camera
 * over a followed view, what it publishes to the shaders and when it switches itself off. Tests
 * set fields while the object is inactive and then activate it, since waking creates the texture
 * at the resolution found at that moment. Later frames place the capture camera and render into
 * that texture. Results are read from the component, the camera and the global shader values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/scene/TerrainMapRenderer.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderGlobals.h"
#include "support/EngineTest.h"
#include "support/VectorExpect.h"

using namespace engine;
using testing_support::EngineTest;
using testing_support::ExpectNear;

namespace {

class TerrainMapTest : public EngineTest {
 protected:
  // The shader globals are shared by the whole process. A value left by an earlier test would
  // break the check that _OrthographicCamSize is absent when there is no capture camera.
  TerrainMapTest() { ShaderGlobals::Clear(); }
  // The component on an inactive object, so the fields are in place before it wakes, with a capture
  // camera below it that looks straight down.
  Ref<TerrainMapRenderer> Make(float autoCloseTime = 2, bool withCapture = true) {
    root = SceneObject::Create("terrain");
    root->Activate(false);
    if (withCapture) {
      capture = SceneObject::Create("capture", *root)->Attach<Camera>();
      capture->orthographic = true;
      capture->aspect = 1;
      capture->transform().SetLocalEulerAngles({90, 0, 0});
    }
    auto map = root->Attach<TerrainMapRenderer>();
    map->autoCloseTime = autoCloseTime;
    map->resolution = 16;
    // This is a bit mask, not a layer index: 1 selects layer 0 and becomes the capture camera's
    // culling mask.
    map->layer = 1;
    return map;
  }
  // A followed camera at (0, height, 0) looking straight down, with a square view of 90 degrees.
  Ref<Camera> FollowedCamera(float height) {
    auto camera = SceneObject::Create("view")->Attach<Camera>();
    // At 90 degrees the view reaches as far to each side as the camera is high, so from height 10
    // it covers -10 to 10 on the ground.
    camera->fieldOfView = 90;
    camera->aspect = 1;
    camera->transform().localPosition = {0, height, 0};
    camera->transform().SetLocalEulerAngles({90, 0, 0});
    return camera;
  }
  Ref<SceneObject> root;
  Ref<Camera> capture;
};

TEST_F(TerrainMapTest, WakingMakesTheTextureAndPublishesIt) {
  auto map = Make();
  root->Activate(true);
  ASSERT_TRUE(map->tempTex != nullptr);
  EXPECT_EQ(map->tempTex->width(), 16);
  EXPECT_EQ(map->tempTex->height(), 16);
  EXPECT_EQ(map->tempTex->depthBits(), 24);
  EXPECT_EQ(ShaderGlobals::GetTexture("_TerrainDiffuse"), map->tempTex);
}

TEST_F(TerrainMapTest, TheCaptureIsFittedOverTheFollowedView) {
  auto map = Make();
  map->followCam = FollowedCamera(10);
  root->Activate(true);
  Step();
  ExpectNear(map->centerPos, {0, 10, 0}, 1e-3f);
  // 141.42 is 100 times the square root of 2. An orthographic size is half the visible height, so
  // the square map spans about 283 units.
  EXPECT_NEAR(map->size, 141.42f, 0.01f);
  EXPECT_EQ(map->camToDrawWith, capture);
  ExpectNear(capture->transform().position(), {0, 10, 0}, 1e-3f);
  // The capture camera is placed in world space but stays a child of the terrain object.
  EXPECT_EQ(capture->sceneObject().parent(), root.get());
  EXPECT_NEAR(capture->orthographicSize, 141.42f, 0.01f);
  EXPECT_EQ(capture->cullingMask, 1);
  EXPECT_NEAR(ShaderGlobals::GetFloat("_OrthographicCamSize"), 141.42f, 0.01f);
  const Vector4 at = ShaderGlobals::GetVector("_OrthographicCamPos");
  EXPECT_NEAR(at.y, 10, 1e-3f);
  EXPECT_EQ(at.w, 0);
  EXPECT_EQ(capture->targetTexture, map->tempTex);
  EXPECT_TRUE(capture->rendersDepthTexture);
  EXPECT_FALSE(capture->enabled());  // it renders only when asked
  EXPECT_EQ(capture->renderCount(), 1);
}

// A followed camera at height -10 gives a centre at height 0, not -10; x and z are still taken
// from the camera.
TEST_F(TerrainMapTest, BelowGroundTheCentreStaysAtHeightZero) {
  auto map = Make();
  map->followCam = FollowedCamera(-10);
  root->Activate(true);
  Step();
  ExpectNear(map->centerPos, {0, 0, 0}, 1e-3f);
}

TEST_F(TerrainMapTest, ItRendersEveryFrameUntilItClosesItself) {
  // With a limit of 2 seconds, 16 of the 24 frames render and the object then deactivates itself.
  // Zero and negative limits both mean that it never closes.
  struct Case {
    float autoClose;
    int frames, renders;
    bool activeAfter;
  } cases[] = {{2, 24, 16, false}, {0, 24, 24, true}, {-1, 24, 24, true}};
  for (const Case& c : cases) {
    auto map = Make(c.autoClose);
    root->Activate(true);
    // A step of 0.125 is exact in binary, so the sum reaches 2 without rounding and the count of
    // 16 is stable.
    Frames(c.frames, 0.125);  // 2 seconds are 16 frames
    EXPECT_EQ(capture->renderCount(), c.renders) << c.autoClose;
    EXPECT_EQ(root->activeSelf(), c.activeAfter) << c.autoClose;
    // Make builds a new object and capture camera for the next case, so its render count starts
    // from zero again.
    DestroyNow(root);
  }
}

TEST_F(TerrainMapTest, WithoutAFollowedCameraTheLastFitIsUsed) {
  auto map = Make();
  root->Activate(true);
  Step();
  ExpectNear(capture->transform().position(), {});
  // Nothing has been fitted yet, so the size is still zero and the camera sits at the origin, but
  // the render takes place all the same.
  EXPECT_EQ(capture->orthographicSize, 0);
  EXPECT_EQ(capture->renderCount(), 1);
}

TEST_F(TerrainMapTest, NoCaptureCameraSkipsPlacementAndRender) {
  // The limit of 0 keeps the component active through the three frames. The centre is still
  // computed without a capture camera, while the size is not published.
  auto map = Make(0, false);
  map->followCam = FollowedCamera(10);
  root->Activate(true);
  Frames(3);
  EXPECT_EQ(map->camToDrawWith, nullptr);
  ExpectNear(map->centerPos, {0, 10, 0}, 1e-3f);
  EXPECT_FALSE(ShaderGlobals::Has(Shader::PropertyId("_OrthographicCamSize")));
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

TEST_F(TerrainMapTest, WithoutFollowingTheCaptureCameraStaysPut) {
  auto map = Make();
  map->isFollowCam = false;
  map->followCam = FollowedCamera(10);
  capture->transform().localPosition = {1, 2, 3};
  capture->orthographicSize = 7;
  root->Activate(true);
  Step();
  ExpectNear(capture->transform().localPosition, {1, 2, 3});
  EXPECT_EQ(capture->orthographicSize, 7);
  EXPECT_EQ(map->size, 0);
  // The published size comes from the capture camera itself: 7, although the map's own size was
  // never computed and is 0.
  EXPECT_FLOAT_EQ(ShaderGlobals::GetFloat("_OrthographicCamSize"), 7);
}

TEST_F(TerrainMapTest, TheMapShowsTheRenderersOfItsLayers) {
  auto map = Make(0);
  map->followCam = FollowedCamera(10);
  auto ground = SceneObject::Create("ground")->Attach<MeshRenderer>();
  ground->bounds = {{0, 0, 0}, {100, 1, 100}};  // the middle of the 283-unit-wide map
  auto hidden = SceneObject::Create("hidden")->Attach<MeshRenderer>();
  hidden->sceneObject().SetLayer(4);
  // Layer 4 is outside mask 1. If this renderer were drawn it would nearly fill the map, so
  // coverage below 128 of the 256 pixels shows that it was left out.
  hidden->bounds = {{0, 0, 0}, {280, 1, 280}};
  root->Activate(true);
  Step();
  int covered = 0;
  for (const Color& c : map->tempTex->pixels()) covered += c.a > 0;
  EXPECT_GT(covered, 0);
  EXPECT_LT(covered, 16 * 16 / 2);
}

TEST_F(TerrainMapTest, DestroyingItReleasesTheTexture) {
  auto map = Make(0);
  root->Activate(true);
  Step();
  // This second reference lets the test query the texture after the component is gone.
  Ref<RenderTexture> texture = map->tempTex;
  EXPECT_TRUE(texture->IsCreated());
  Destroy(root);
  // Destroy is deferred, so a frame has to pass before the release can be seen. The count of one
  // also rules out a double release.
  Step();
  EXPECT_FALSE(texture->IsCreated());
  EXPECT_EQ(texture->releaseCount(), 1);
}

// Here the capture camera's object is the terrain object itself, so parenting it to the terrain
// would make it its own parent. The placement moves the shared object instead, and the empty log
// shows that no bad parenting was tried.
TEST_F(TerrainMapTest, ACameraOnTheSameObjectIsMovedWithoutReparenting) {
  auto object = SceneObject::Create("terrain");
  object->Activate(false);
  auto camera = object->Attach<Camera>();
  auto map = object->Attach<TerrainMapRenderer>();
  map->autoCloseTime = 0;
  map->resolution = 4;
  map->followCam = FollowedCamera(10);
  object->Activate(true);
  Frames(2);
  EXPECT_EQ(map->camToDrawWith, camera);
  ExpectNear(object->transform().position(), {0, 10, 0}, 1e-3f);
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

}  // namespace
