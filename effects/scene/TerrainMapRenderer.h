#pragma once
// Captures the terrain under a followed camera's view into a square render texture every frame: an
// orthographic capture camera is fitted over the area that the followed camera sees and rendered
// once; the texture, the capture size and position are published to every shader ("_TerrainDiffuse",
// "_OrthographicCamSize", "_OrthographicCamPos"). By default the object switches itself off after
// 2 seconds, so the map keeps what the first moments of the scene showed.
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"

class TerrainMapRenderer final : public engine::Component {
  ENGINE_TYPE(TerrainMapRenderer, engine::Component)

 public:
  float autoCloseTime = 2;
  engine::Ref<engine::Camera> camToDrawWith;
  engine::Ref<engine::Camera> followCam;
  bool isFollowCam = true;
  int layer = 0;  // culling mask of the capture camera
  float drawDistance = 100;
  int resolution = 512;
  engine::Ref<engine::RenderTexture> tempTex;
  engine::Vector3 centerPos;
  float size = 0;

  // Renders the map once into tempTex.
  void DrawDiffuseMap() { DrawToMap("_TerrainDiffuse"); }

 protected:
  void OnWake() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void SetUpCam();
  void FitToFollowedView();
  void PlaceCaptureCamera();
  void DrawToMap(const std::string& target);
  void AutoClose();
};
