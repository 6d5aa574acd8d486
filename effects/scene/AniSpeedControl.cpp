/*
 * SetAniSpeed writes the speed and then records it, and OnUpdate compares against that record, so
 * a steady frame costs one comparison and no search of the children.
 */
#include "effects/scene/AniSpeedControl.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/fx/ClipAnimation.h"

using namespace engine;

void AniSpeedControl::OnUpdate() {
  // Both speeds start at 1, so the difference alone would miss the first application; applied_
  // forces it.
  if (!applied_ || std::fabs(m_fAniSetSpeed - m_fAniUseSpeed) > 0.001f) SetAniSpeed();
}

void AniSpeedControl::SetAniSpeed() {
  // Without an animation nothing is recorded, so one added later still gets the speed.
  Ref<ClipAnimation> animation = sceneObject().FindInChildren<ClipAnimation>();
  if (!animation) return;
  for (ClipState& state : animation->states()) state.speed = m_fAniSetSpeed;
  m_fAniUseSpeed = m_fAniSetSpeed;
  applied_ = true;
}

static const bool registered = [] {
  ComponentRegistry::Register<AniSpeedControl>("AniSpeedControl")
      .Field("m_fAniSetSpeed", &AniSpeedControl::m_fAniSetSpeed)
      .Field("m_fAniUseSpeed", &AniSpeedControl::m_fAniUseSpeed);
  return true;
}();
