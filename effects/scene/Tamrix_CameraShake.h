#pragma once
// Shakes its target camera while the component's own position is on that camera's screen, and
// leaves the camera at its zero local pose afterwards. The first step runs in the frame of the start.
#include "effects/scene/CameraShakeBase.h"
#include "engine/render/Camera.h"
#include "engine/routine/Routine.h"

class Tamrix_CameraShake final : public CameraShakeBase {
  ENGINE_TYPE(Tamrix_CameraShake, CameraShakeBase)

 public:
  engine::Ref<engine::Camera> targetCamera;

  // Starts a shake at once (ending the one running), when the target camera sees this object.
  void PlayShake();

 protected:
  void StartShake() override { PlayShake(); }

 private:
  engine::Routine Shake();
  bool OnScreen() const;
};
