/*
 * Keeps one shared list of cameras, projects world points to pixels and draws a simple picture of
 * the scene into a texture. Render() clears the target texture, then fills one white rectangle per
 * renderer: the screen box around its projected bounds. There is no depth test or shading, so the
 * result shows coverage only. Pixel sizes, and the aspect derived from them, follow the target
 * texture when one is set and the screen otherwise.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/player/Screen.h"
#include "engine/render/RenderFields.h"
#include "engine/render/Renderer.h"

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

// Whichever of this and the destructor runs second finds no entry to erase, which is harmless.
void Camera::OnDestroy() { std::erase(Cameras(), this); }

const std::vector<Camera*>& Camera::all() { return Cameras(); }

// Among several eligible cameras the one constructed first wins; null when there is none.
Camera* Camera::main() {
  for (Camera* camera : Cameras())
    if (camera->isMainCamera && camera->IsAlive() && camera->IsActiveAndEnabled()) return camera;
  return nullptr;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }

int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }

// A positive aspect overrides the pixel ratio; a height of zero falls back to 1 instead of
// dividing by it.
float Camera::effectiveAspect() const {
  if (aspect > 0) return aspect;
  const int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

// The returned z is the depth along the camera's view axis, not a pixel value. With a 90 degree
// field of view and depth 10, halfHeight is 10, so local y 5 gives ny 0.5 and lands at 0.75 of the
// pixel height. Behind a perspective camera halfHeight turns negative and mirrors x and y, so
// callers must check z first.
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

// Corners are in the camera's local space, ordered low-left, top-left, top-right, low-right.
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

void Camera::Render() {
  ++renderCount_;
  RenderTexture* target = targetTexture.get();
  if (!target) return;  // the screen keeps nothing to read back
  target->Fill(backgroundColor);
  DrawRenderers(*target);
}

namespace {
template <class Visit>
void ForEachRenderer(Visit visit) {
  World& world = World::Get();
  for (Scene* scene : {&world.activeScene(), &world.persistentScene()})
    for (size_t i = 0; i < scene->rootCount(); ++i)
      for (const Ref<Renderer>& renderer : scene->root(i).FindAllInChildren<Renderer>()) visit(*renderer);
}
}  // namespace

void Camera::DrawRenderers(RenderTexture& target) const {
  ForEachRenderer([&](Renderer& renderer) {
    // Layer 3 is drawn only if the mask has bit 8 set.
    if (!renderer.enabled() || !(cullingMask & (1 << renderer.sceneObject().layer()))) return;
    const Vector3 low = renderer.bounds.min(), high = renderer.bounds.max();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // The bits of corner choose low or high per axis: 5 takes high x, low y, high z.
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 p{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
      const Vector3 screen = WorldToScreenPoint(p);
      // Leaves the lambda for this renderer only; the others are still visited.
      if (!orthographic && screen.z <= 0) return;  // partly behind the camera: not drawn
      x0 = std::min(x0, screen.x);
      y0 = std::min(y0, screen.y);
      x1 = std::max(x1, screen.x);
      y1 = std::max(y1, screen.y);
    }
    // Pixels whose centres lie inside the rectangle.
    auto first = [](float v) { return static_cast<int>(std::ceil(std::clamp(v - 0.5f, -1.0f, 1e7f))); };
    // An edge at 10.4 gives pixel 10, one at 10.6 gives 11. Clamping precedes the cast because
    // converting a float outside int's range is undefined.
    target.FillRect(first(x0), first(y0), first(x1), first(y1), Color{1, 1, 1, 1});
  });
}

// Registration happens as a side effect of initialising this constant.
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
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("targetTexture", &Camera::targetTexture);
  return true;
}();

}  // namespace engine
