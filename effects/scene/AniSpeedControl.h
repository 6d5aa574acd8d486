#pragma once
// Plays every clip state of the first clip animation at or below its object at a wanted speed, and
// applies a new wanted speed in the first frame in which it differs from the applied one by more
// than 0.001. Until an animation is there nothing counts as applied: it looks again every frame.
#include "engine/core/Component.h"

class AniSpeedControl final : public engine::Component {
  ENGINE_TYPE(AniSpeedControl, engine::Component)

 public:
  float m_fAniSetSpeed = 1;
  float m_fAniUseSpeed = 1;

 protected:
  void OnStart() override { SetAniSpeed(); }
  void OnUpdate() override;

 private:
  void SetAniSpeed();

  bool applied_ = false;
};
