/*
 * Tests how cameras are chosen and how they map space to the screen. The main camera is looked up
 * from the current flags and active states, so each change shows at the next call. Projection
 * combines the object's pose, the field of view or orthographic size, and an aspect that comes
 * from the screen unless set. Screen points count from the bottom left in pixels, with the depth
 * as the third value.
 */
#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include "support/VectorExpect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/player/Screen.h"
#include "engine/render/Camera.h"

using namespace engine;
using testing_support::ExpectNear;
using testing_support::ExpectSameRotation;
using testing_support::EngineTest;

namespace {

class CameraTest : public EngineTest {
 protected:
  // Fixes the screen at 4:3, on which the pixel values and the default aspect below depend.
  CameraTest() { Screen::SetScreen(800, 600); }
};

TEST_F(CameraTest, MainIsTheFirstEnabledFlaggedCameraOnAnActiveObject) {
  EXPECT_EQ(Camera::main(), nullptr);
  auto plain = SceneObject::Create("plain")->Attach<Camera>();
  auto first = SceneObject::Create("first")->Attach<Camera>();
  auto second = SceneObject::Create("second")->Attach<Camera>();
  first->isMainCamera = second->isMainCamera = true;
  EXPECT_EQ(Camera::main(), first.get());
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second.get());
  second->sceneObject().Activate(false);
  EXPECT_EQ(Camera::main(), nullptr);
  first->SetEnabled(true);
  // Enabled again, the first camera would be the main one; destroying it leaves only the second,
  // whose object is inactive.
  DestroyNow(first);
  EXPECT_EQ(Camera::main(), nullptr);
  // The list still holds the plain camera and the one on the inactive object.
  EXPECT_EQ(Camera::all().size(), 2u);
}

TEST_F(CameraTest, WorldToScreenPointOfAPerspectiveCamera) {
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  camera->fieldOfView = 90;
  camera->transform().localPosition = {0, 0, -10};
  ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {400, 300, 10});
  // At depth 10 with a 90-degree view, the top edge is 10 up, the right edge 10 * 4/3 across.
  ExpectNear(camera->WorldToScreenPoint({0, 10, 0}), {400, 600, 10});
  // Half the width at depth 10 is 10 * 4/3 = 13.33, so this is the bottom left corner, pixel 0, 0.
  ExpectNear(camera->WorldToScreenPoint({-40.0f / 3, -10, 0}), {0, 0, 10});
  // Turned half round, a point behind the old view is in front again.
  camera->transform().SetLocalEulerAngles({0, 180, 0});
  // From z = -10 and facing towards negative z, the point at -20 lies 10 ahead.
  ExpectNear(camera->WorldToScreenPoint({0, 0, -20}), {400, 300, 10});
}

TEST_F(CameraTest, WorldToScreenPointOfAnOrthographicCamera) {
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 3;
  camera->aspect = 1;
  // Half the height is 3 and, with aspect 1, so is half the width: the point is the bottom right
  // corner. The view still fills the 800 pixels across, and depth does not change x or y.
  ExpectNear(camera->WorldToScreenPoint({3, -3, 7}), {800, 0, 7});
}

TEST_F(CameraTest, FrustumCornersInLocalSpace) {
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  camera->fieldOfView = 90;
  camera->aspect = 2;
  camera->transform().localPosition = {5, 5, 5};  // local space: the pose does not matter
  // At distance 100 a 90-degree view reaches 100 up and, with aspect 2, 200 across. Corners go
  // bottom left, top left, top right, bottom right.
  auto corners = camera->FrustumCorners({0, 0, 1, 1}, 100);
  ExpectNear(corners[0], {-200, -100, 100});
  ExpectNear(corners[1], {-200, 100, 100});
  ExpectNear(corners[2], {200, 100, 100});
  ExpectNear(corners[3], {200, -100, 100});
  // The rectangle is x, y, width and height in view fractions. This one is the upper right
  // quarter, so its first corner lies on the view axis.
  auto half = camera->FrustumCorners({0.5f, 0.5f, 0.5f, 0.5f}, 10);
  ExpectNear(half[0], {0, 0, 10});
  ExpectNear(half[2], {20, 10, 10});
  camera->orthographic = true;
  camera->orthographicSize = 4;
  // Orthographic corners do not grow with distance: 4 up and 4 * 2 = 8 across, at any depth.
  ExpectNear(camera->FrustumCorners({0, 0, 1, 1}, 3)[2], {8, 4, 3});
}

TEST_F(CameraTest, AspectFollowsTheScreenUnlessSet) {
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  EXPECT_FLOAT_EQ(camera->effectiveAspect(), 800.0f / 600.0f);
  // Resized after the camera was made, to show that the aspect is not fixed at creation.
  Screen::SetScreen(500, 1000);
  EXPECT_FLOAT_EQ(camera->effectiveAspect(), 0.5f);
  camera->aspect = 1.5f;
  EXPECT_FLOAT_EQ(camera->effectiveAspect(), 1.5f);
}

TEST_F(CameraTest, RenderCountsEvenWhenDisabled) {
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  camera->SetEnabled(false);
  camera->Render();
  camera->Render();
  EXPECT_EQ(camera->renderCount(), 2);
}

TEST_F(CameraTest, TemplatesFillItsFields) {
  auto object = BuildObjectTree(nlohmann::json::parse(R"({"name": "cam", "components": [{"type": "Camera",
      "fields": {"fieldOfView": 45, "orthographic": true, "orthographicSize": 7.5, "cullingMask": 6,
                 "isMainCamera": true, "rendersDepthTexture": true, "aspect": 2}}]})"),
                                nullptr);
  ASSERT_TRUE(object != nullptr);
  auto camera = object->Find<Camera>();
  ASSERT_TRUE(camera != nullptr);
  EXPECT_EQ(camera->fieldOfView, 45);
  EXPECT_TRUE(camera->orthographic);
  EXPECT_EQ(camera->orthographicSize, 7.5f);
  EXPECT_EQ(camera->cullingMask, 6);
  EXPECT_TRUE(camera->rendersDepthTexture);
  EXPECT_EQ(camera->aspect, 2);
  // Covers the isMainCamera field, which is not compared directly above.
  EXPECT_EQ(Camera::main(), camera.get());
}

}  // namespace
