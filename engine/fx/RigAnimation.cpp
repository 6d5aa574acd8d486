/*
 * Accumulates playing time for the named animation, scaled by timeScale. The time is not wrapped
 * or clamped, whatever the loop flag says, and SetAnimation restarts it at 0.
 */
#include "engine/fx/RigAnimation.h"

#include <cmath>

#include "engine/fx/FxFields.h"
#include "engine/player/Time.h"

namespace engine {

void RigAnimation::SetAnimation(std::string name, bool loopIt) {
  animationName = std::move(name);
  loop = loopIt;
  trackTime_ = 0;
}

void RigAnimation::OnUpdate() {
  const float step = static_cast<float>(Time::deltaTime()) * timeScale;
  // One NaN or infinite step would spoil the sum for good, so such steps are dropped.
  if (std::isfinite(step)) trackTime_ += step;
}

namespace {
const bool registered = [] {
  ComponentRegistry::Register<RigAnimation>("RigAnimation")
      .Field("data", &RigAnimation::data)
      .Field("animationName", &RigAnimation::animationName)
      .Field("loop", &RigAnimation::loop)
      .Field("timeScale", &RigAnimation::timeScale);
  return true;
}();
}  // namespace

}  // namespace engine
