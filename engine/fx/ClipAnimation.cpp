/*
 * Keeps a list of named clip states and moves their times forward each frame. OnWake builds states
 * from the template's clip names, OnStart may play the first, and OnUpdate advances, wraps or ends
 * those playing.
 */
#include "engine/fx/ClipAnimation.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/player/Time.h"

namespace engine {

ClipState& ClipAnimation::AddClip(std::string name, float length, bool loop) {
  if (ClipState* existing = State(name)) {
    existing->length = length;
    existing->loop = loop;
    return *existing;
  }
  ClipState state;
  state.name = std::move(name);
  state.length = length;
  state.loop = loop;
  states_.push_back(std::move(state));
  // The reference points into a vector, so adding another clip may invalidate it.
  return states_.back();
}

ClipState* ClipAnimation::State(std::string_view name) {
  for (ClipState& state : states_)
    if (state.name == name) return &state;
  return nullptr;
}

bool ClipAnimation::Play(std::string_view name) {
  ClipState* wanted = State(name);
  if (!wanted) return false;
  for (ClipState& state : states_) state.playing = false;
  wanted->time = 0;
  wanted->playing = true;
  return true;
}

void ClipAnimation::Stop() {
  for (ClipState& state : states_) state.playing = false;
}

bool ClipAnimation::isPlaying() const {
  for (const ClipState& state : states_)
    if (state.playing) return true;
  return false;
}

void ClipAnimation::OnWake() {
  // A name listed twice yields one state, and a state already added under a listed name is reset
  // to one second without looping.
  for (const std::string& name : clips) AddClip(name, 1.0f, false);
}

void ClipAnimation::OnStart() {
  if (playAutomatically && !states_.empty()) Play(states_.front().name);
}

void ClipAnimation::OnUpdate() {
  const float dt = static_cast<float>(Time::deltaTime());
  for (ClipState& state : states_) {
    if (!state.playing) continue;
    state.time += dt * state.speed;
    if (state.loop && state.length > 0) {
      // With length 2, time 1.9 and a step of 0.3, 2.2 wraps to 0.2. fmod keeps the sign, so a
      // backward step from 0.1 to -0.2 needs the length added, giving 1.8.
      state.time = std::fmod(state.time, state.length);
      if (state.time < 0) state.time += state.length;
      continue;
    }
    // Also reached by looping clips of zero length, which stop at once. A clip played backwards
    // from 0 ends on its first step.
    if (state.time >= state.length || state.time < 0) {
      state.time = state.time < 0 ? 0 : state.length;
      state.playing = false;
    }
  }
}

static const bool registered = [] {
  ComponentRegistry::Register<ClipAnimation>("ClipAnimation")
      .Field("clips", &ClipAnimation::clips)
      .Field("playAutomatically", &ClipAnimation::playAutomatically);
  return true;
}();

}  // namespace engine
