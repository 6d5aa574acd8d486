#pragma once
// Shakes the fish-room camera ("FishThreeCamera") or, in main-camera mode, the main camera; remembers
// the camera's rest pose before the shake and puts the camera back there afterwards. The main
// camera's rest pose and the 3-D scene flag are shared by all components, set by the game.
#include "effects/scene/CameraShakeBase.h"
#include "engine/routine/Routine.h"

class EffectCameraShake final : public CameraShakeBase {
  ENGINE_TYPE(EffectCameraShake, CameraShakeBase)

 public:
  bool IsUseMainCamera = false;
  bool ShakeIn3d = false;
  engine::Vector3 m_cameraPosition;
  engine::Vector3 m_cameraRotation;  // Euler degrees

  static inline engine::Vector3 MainCameraPosition;
  static inline engine::Vector3 MainCameraRotation;
  static inline bool Is3DScene = false;

  static void SetMainCamerPR(engine::Vector3 position, engine::Vector3 rotation);
  static void SetIs3DScene(bool In3d) { Is3DScene = In3d; }

 protected:
  void StartShake() override { PlayShake(); }

 private:
  bool InMainCameraMode() const { return IsUseMainCamera && !(Is3DScene && ShakeIn3d); }
  engine::Ref<engine::Transform> ShakenCamera() const;
  void PlayShake();
  void GetCameraPosition();
  void ReadMainCameraPose(const engine::Transform& camera);
  engine::Routine Shake();
};
