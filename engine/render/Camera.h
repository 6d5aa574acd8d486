#pragma once
// A camera: a component that looks along its object's +z and projects the world onto the screen or
// its target texture. Headless: a render into a target clears it to the background colour and covers,
// in white, the screen rectangle of the bounds of every active renderer on a layer of the culling mask.
// Renders are counted either way.
#include <array>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class Camera final : public Component {
  ENGINE_TYPE(Camera, Component)

 public:
  struct Viewport {
    float x = 0, y = 0, width = 1, height = 1;
  };

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;
  float aspect = 0;          // width over height; 0 or less: from the pixel size
  int cullingMask = -1;      // one bit per layer; all by default
  bool isMainCamera = false;  // a candidate of main()
  bool rendersDepthTexture = false;
  Color backgroundColor{0, 0, 0, 0};
  Ref<RenderTexture> targetTexture;  // null: the screen

  Camera();
  ~Camera() override;

  // The first enabled main-flagged camera on an active object, in creation order; null when none.
  static Camera* main();
  // Every live camera, in creation order.
  static const std::vector<Camera*>& all();

  // Pixel size of what it renders to: the target texture's, else the screen's.
  int pixelWidth() const;
  int pixelHeight() const;
  float effectiveAspect() const;

  // Screen point in pixels from the bottom-left corner; z is the depth along the view in world units.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // The four corners (bottom-left, top-left, top-right, bottom-right) of the viewport's part of the
  // view at the given distance, in the camera's local space (+z forward).
  std::array<Vector3, 4> FrustumCorners(const Viewport& viewport, float distance) const;

  // Renders once, now, whether the camera is enabled or not.
  void Render();
  int renderCount() const { return renderCount_; }

 protected:
  void OnDestroy() override;

 private:
  void DrawRenderers(RenderTexture& target) const;

  int renderCount_ = 0;
};

}  // namespace engine
