/*
 * Runs a callback from a free routine that waits on real time. The delay and its routine share one
 * State, so copies of a delay query and cancel the same call.
 */
#include "engine/routine/RealTimeDelay.h"

#include "engine/routine/Scheduler.h"

namespace engine {

RealTimeDelay RealTimeDelay::Call(double seconds, std::function<void()> call, const Object* owner) {
  RealTimeDelay delay;
  delay.state_ = std::make_shared<State>();
  delay.state_->call = std::move(call);
  if (owner) delay.state_->owner = owner->life();
  delay.routine_ = StartFreeRoutine(Run(delay.state_, seconds));
  return delay;
}

Routine RealTimeDelay::Run(std::shared_ptr<State> state, double seconds) {
  co_await wait::RealSeconds(seconds);
  if (state->cancelled) co_return;
  if (state->owner && !state->owner->alive) co_return;
  // Set before the call, so IsPending is already false inside it.
  state->fired = true;
  // Moved out first: the call may cancel or replace this very delay.
  auto call = std::move(state->call);
  if (call) call();
}

void RealTimeDelay::Cancel() {
  if (!state_) return;
  state_->cancelled = true;
  // Releases whatever the callback captured now, not when the last holder of the state goes.
  state_->call = nullptr;
  Scheduler::Get().Stop(routine_.state());
}

bool RealTimeDelay::IsPending() const {
  if (!state_ || state_->cancelled || state_->fired) return false;
  if (state_->owner && !state_->owner->alive) return false;
  return !routine_.IsDone();
}

}  // namespace engine
