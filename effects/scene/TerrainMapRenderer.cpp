/*
 * Renders a top-level map in two steps per update: SetUpCam derives centerPos and size from the
 * followed camera and places the capture camera, then DrawDiffuseMap renders through it into
 * tempTex. The texture is created and published in OnWake and released in OnDestroy, while the
 * size and position are published again before each render. With isFollowCam off, the capture
 * camera keeps its own place, size and mask.
 */
#include "effects/scene/TerrainMapRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ShaderGlobals.h"

using namespace engine;

void TerrainMapRenderer::OnWake() {
  tempTex = RenderTexture::Create(resolution, resolution, 24, "TerrainDiffuse");
  ShaderGlobals::SetTexture("_TerrainDiffuse", tempTex);
  // A time of 0 or less schedules nothing, so the capture then goes on for as long as the object
  // is active.
  if (autoCloseTime > 0) InvokeLater("AutoClose", autoCloseTime, [this] { AutoClose(); });
}

void TerrainMapRenderer::OnUpdate() {
  SetUpCam();
  DrawDiffuseMap();
}

void TerrainMapRenderer::OnDestroy() {
  if (tempTex) tempTex->Release();
}

void TerrainMapRenderer::AutoClose() { sceneObject().Activate(false); }

void TerrainMapRenderer::SetUpCam() {
  if (followCam && isFollowCam) FitToFollowedView();
  // The search is repeated on each update until a capture camera is set or found among the
  // children.
  if (!camToDrawWith) camToDrawWith = sceneObject().FindInChildren<Camera>();
  if (!isFollowCam) return;
  PlaceCaptureCamera();
}

// The followed camera's view at drawDistance and the camera itself: centre over their mean, at the
// highest of them (never below 0), wide enough for the farthest two of them.
void TerrainMapRenderer::FitToFollowedView() {
  const Transform& view = followCam->transform();
  const Vector3 origin = view.position();
  std::array<Vector3, 5> points;
  const auto corners = followCam->FrustumCorners({0, 0, 1, 1}, drawDistance);
  // The corners are relative to the followed camera. TransformVector turns them into world
  // directions without a position, so the camera's origin is added here.
  for (size_t i = 0; i < corners.size(); ++i) points[i] = origin + view.TransformVector(corners[i]);
  points[4] = origin;

  Vector3 sum;
  float top = 0;
  for (const Vector3& p : points) {
    sum += p;
    top = std::max(top, p.y);
  }
  centerPos = {sum.x / 5, top, sum.z / 5};
  // Distances are measured on x and z alone, so height does not widen the capture. Points at (0,
  // 50, 0) and (30, 0, 40) are 50 apart, and if no other two are farther apart, size becomes 25.
  float widest = 0;
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j)
      widest = std::max(widest, std::hypot(points[i].x - points[j].x, points[i].z - points[j].z));
  size = widest / 2;
}

void TerrainMapRenderer::PlaceCaptureCamera() {
  if (!camToDrawWith) return;  // nothing to place (and nothing will render)
  camToDrawWith->cullingMask = layer;
  camToDrawWith->orthographicSize = size;
  Transform& capture = camToDrawWith->transform();
  // A camera on this very object is only moved: it cannot become its own child.
  if (&capture.sceneObject() == &sceneObject()) {
    capture.SetPosition(centerPos);
    return;
  }
  // The camera is placed while it has no parent and hung under this object afterwards, so this
  // object's own pose plays no part in the placing.
  capture.Unparent();
  capture.SetPosition(centerPos);
  capture.SetParent(&transform(), true);
}

void TerrainMapRenderer::DrawToMap(const std::string&) {
  if (!camToDrawWith) return;
  Camera& capture = *camToDrawWith;
  capture.SetEnabled(true);
  capture.targetTexture = tempTex;
  capture.rendersDepthTexture = true;
  // Size and position go out before Render, so shaders that run during this capture already read
  // the values that belong to it.
  ShaderGlobals::SetFloat("_OrthographicCamSize", capture.orthographicSize);
  const Vector3 at = capture.transform().position();
  ShaderGlobals::SetVector("_OrthographicCamPos", {at.x, at.y, at.z, 0});
  capture.Render();
  capture.SetEnabled(false);  // it renders only when asked
}

static const bool registered = [] {
  ComponentRegistry::Register<TerrainMapRenderer>("TerrainMapRenderer")
      .Field("autoCloseTime", &TerrainMapRenderer::autoCloseTime)
      .Field("camToDrawWith", &TerrainMapRenderer::camToDrawWith)
      .Field("followCam", &TerrainMapRenderer::followCam)
      .Field("isFollowCam", &TerrainMapRenderer::isFollowCam)
      .Field("layer", &TerrainMapRenderer::layer)
      .Field("drawDistance", &TerrainMapRenderer::drawDistance)
      .Field("resolution", &TerrainMapRenderer::resolution);
  return true;
}();
