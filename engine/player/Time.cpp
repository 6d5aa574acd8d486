/*
 * Holds the single time record that the frame loop writes and the getters read.
 */
#include "engine/player/Time.h"

namespace engine {

Time::State& Time::state() {
  static State s;
  return s;
}

// Without a clock, as after a reset, the summed unscaled frame time stands in.
double Time::realtimeSinceStartup() { return state().realNow ? state().realNow() : state().unscaledTime; }

void Time::Reset() { state() = State{}; }

}  // namespace engine
