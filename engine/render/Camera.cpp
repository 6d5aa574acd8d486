#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/player/Screen.h"

namespace engine {
namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

Camera::Camera() { Cameras().push_back(this); }

// Leaves the list as soon as it is destroyed; its memory lives on until the end of the frame.
Camera::~Camera() { std::erase(Cameras(), this); }

void Camera::OnDestroy() { std::erase(Cameras(), this); }

const std::vector<Camera*>& Camera::all() { return Cameras(); }

Camera* Camera::main() {
  for (Camera* camera : Cameras())
    if (camera->isMainCamera && camera->IsAlive() && camera->IsActiveAndEnabled()) return camera;
  return nullptr;
}

int Camera::pixelWidth() const { return Screen::width(); }

int Camera::pixelHeight() const { return Screen::height(); }

float Camera::effectiveAspect() const {
  if (aspect > 0) return aspect;
  const int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Transform& t = transform();
  const Vector3 local = t.rotation().Inverse().Rotate(world - t.position());
  float halfHeight = orthographicSize;
  if (!orthographic) {
    // A point on the camera plane projects to infinity; keep it finite and far off screen.
    const float depth = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
    halfHeight = depth * std::tan(fieldOfView * 0.5f * kDegToRad);
  }
  const float halfWidth = halfHeight * effectiveAspect();
  const float nx = halfWidth != 0 ? local.x / halfWidth : 0;
  const float ny = halfHeight != 0 ? local.y / halfHeight : 0;
  return {(nx + 1) * 0.5f * static_cast<float>(pixelWidth()), (ny + 1) * 0.5f * static_cast<float>(pixelHeight()),
          local.z};
}

std::array<Vector3, 4> Camera::FrustumCorners(const Viewport& viewport, float distance) const {
  const float halfHeight = orthographic ? orthographicSize : distance * std::tan(fieldOfView * 0.5f * kDegToRad);
  const float halfWidth = halfHeight * effectiveAspect();
  // Viewport coordinates 0..1 map to -half..+half.
  auto at = [&](float vx, float vy) {
    return Vector3{(vx * 2 - 1) * halfWidth, (vy * 2 - 1) * halfHeight, distance};
  };
  const float x0 = viewport.x, x1 = viewport.x + viewport.width;
  const float y0 = viewport.y, y1 = viewport.y + viewport.height;
  return {at(x0, y0), at(x0, y1), at(x1, y1), at(x1, y0)};
}

void Camera::Render() { ++renderCount_; }

static const bool registered = [] {
  ComponentRegistry::Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("aspect", &Camera::aspect)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("isMainCamera", &Camera::isMainCamera)
      .Field("rendersDepthTexture", &Camera::rendersDepthTexture)
      .Field("backgroundColor", &Camera::backgroundColor);
  return true;
}();

}  // namespace engine
