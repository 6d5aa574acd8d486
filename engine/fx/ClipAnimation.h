#pragma once
// The clip-based animation component: named clip states, each with its own playback speed and
// time. Playing a state rewinds it; every frame the playing states advance by the frame time times
// their speed, looping ones wrap and the others stop at their end.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

struct ClipState {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  float speed = 1;
  float time = 0;
  bool playing = false;
};

class ClipAnimation final : public Component {
  ENGINE_TYPE(ClipAnimation, Component)

 public:
  // Template fields: clip names (states of 1 second) and whether the first plays on its first frame.
  std::vector<std::string> clips;
  bool playAutomatically = true;

  ClipState& AddClip(std::string name, float length, bool loop = false);
  ClipState* State(std::string_view name);
  std::vector<ClipState>& states() { return states_; }
  const std::vector<ClipState>& states() const { return states_; }

  // Plays that state alone from its start; false when there is none of that name.
  bool Play(std::string_view name);
  void Stop();
  bool isPlaying() const;

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  std::vector<ClipState> states_;
};

}  // namespace engine
