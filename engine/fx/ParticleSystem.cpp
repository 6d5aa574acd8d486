/*
 * Tracks play state and simulated time without simulating particles. Frame updates and manual
 * advances both go through Step, but only frame updates require the system to be playing.
 */
#include "engine/fx/ParticleSystem.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/player/Time.h"

namespace engine {

void ParticleSystem::Play() { playing_ = true; }

void ParticleSystem::Stop() {
  playing_ = false;
  time_ = 0;
}

void ParticleSystem::AdvanceBy(float seconds, bool withChildren, bool restart) {
  last_ = {seconds, withChildren, restart};
  ++advances_;
  Step(seconds, restart);
  if (!withChildren) return;
  // The search can return this system too, which would then step twice. Children are stepped
  // directly, so their own lastAdvance and advanceCount stay unchanged.
  for (auto& child : sceneObject().FindAllInChildren<ParticleSystem>(true))
    if (child.get() != this) child->Step(seconds, restart);
}

void ParticleSystem::Step(float seconds, bool restart) {
  // Comes before the check on seconds, so restarting with 0 seconds still rewinds.
  if (restart) time_ = 0;
  if (!std::isfinite(seconds) || seconds <= 0) return;
  time_ += seconds;
  // From 4.8 with duration 5, a step of 0.5 ends at 5 and stops; a looping system wraps to 0.3.
  if (!looping && time_ >= duration) {
    time_ = duration;
    playing_ = false;
    return;
  }
  if (looping && duration > 0) time_ = std::fmod(time_, duration);
}

void ParticleSystem::OnWake() {
  if (playOnWake) Play();
}

void ParticleSystem::OnUpdate() {
  if (playing_) Step(static_cast<float>(Time::deltaTime()), false);
}

namespace {
const bool registered = [] {
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem")
      .Field("playOnWake", &ParticleSystem::playOnWake)
      .Field("looping", &ParticleSystem::looping)
      .Field("duration", &ParticleSystem::duration);
  return true;
}();
}  // namespace

}  // namespace engine
