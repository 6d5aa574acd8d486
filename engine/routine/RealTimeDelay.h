#pragma once
// A delayed call on real time: it ignores the time scale, runs on the main thread in the frame
// loop's routine phase, can be cancelled, and never runs once its owner is destroyed.
#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class RealTimeDelay {
 public:
  RealTimeDelay() = default;

  // Calls call once seconds of real time have passed (at least one frame later). With an owner,
  // the call is dropped when the owner is gone by then.
  static RealTimeDelay Call(double seconds, std::function<void()> call, const Object* owner = nullptr);

  void Cancel();
  bool IsPending() const;

 private:
  struct State {
    std::function<void()> call;
    LifeHandle owner;
    bool cancelled = false;
    bool fired = false;
  };
  static Routine Run(std::shared_ptr<State> state, double seconds);

  std::shared_ptr<State> state_;
  RoutineHandle routine_;
};

}  // namespace engine
