#pragma once
// A particle system: the emitter state of an effect. The headless model keeps its play state and its
// simulated time; advancing it by hand records what it was asked, so callers can be checked.
#include "engine/core/Component.h"

namespace engine {

class ParticleSystem final : public Component {
  ENGINE_TYPE(ParticleSystem, Component)

 public:
  struct Advance {
    float seconds = 0;
    bool withChildren = false;
    bool restart = false;
  };

  // Stored fields.
  bool playOnWake = true;
  bool looping = true;
  float duration = 5;

  bool isPlaying() const { return playing_; }
  float time() const { return time_; }
  void Play();
  void Stop();

  // Steps the simulation by seconds (restart: from time 0), the particle systems of the children too
  // when asked. Only the time moves; the arguments of the last call are kept.
  void AdvanceBy(float seconds, bool withChildren = true, bool restart = true);
  const Advance& lastAdvance() const { return last_; }
  int advanceCount() const { return advances_; }

 protected:
  void OnWake() override;
  void OnUpdate() override;

 private:
  void Step(float seconds, bool restart);

  bool playing_ = false;
  float time_ = 0;
  Advance last_;
  int advances_ = 0;
};

}  // namespace engine
