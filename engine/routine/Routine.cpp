#include "engine/routine/Routine.h"

#include "engine/player/Time.h"
#include "engine/routine/Scheduler.h"

namespace engine {

bool RoutineHandle::IsDone() const { return !state_ || state_->done; }

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    // Overwriting the handle would leak a coroutine still held here. The exchange then empties the
    // other side, so its destructor does not destroy the same frame twice.
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();  // never started
}

detail::FinalAwaiter Routine::promise_type::final_suspend() noexcept {
  // Reached whether the body returns or throws, so done covers both endings.
  detail::MarkStateDone(state);
  return {};
}

RoutineHandle StartFreeRoutine(Routine routine) { return Scheduler::Get().Start(std::move(routine), nullptr); }

namespace detail {

void ParkAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  state->wait = std::move(plan);
  Scheduler::Get().TraceWait(*state);
}

void PromiseBase::unhandled_exception() noexcept {
  // Kept in the state because this function is noexcept and the exception must not travel on to
  // whoever resumed the coroutine.
  if (state) state->error = std::current_exception();
}

WaitSpec FrameWait(int framesAhead) {
  WaitSpec plan;
  plan.minFrame = Time::frameCount() + framesAhead;
  return plan;
}

ParkAwaiter MakePark(RoutineState* state, wait::NextFrame) { return {state, FrameWait(1)}; }

ParkAwaiter MakePark(RoutineState* state, wait::EndOfFrame) {
  // Awaited earlier in frame 10, the wait is due in frame 10; awaited during that frame's end
  // phase, it is due in 11, so a loop on EndOfFrame gets one turn a frame.
  WaitSpec plan = FrameWait(Scheduler::Get().inEndOfFramePhase() ? 1 : 0);
  plan.phase = WaitSpec::Phase::EndOfFrame;
  return {state, std::move(plan)};
}

ParkAwaiter MakePark(RoutineState* state, wait::Seconds w) {
  WaitSpec plan = FrameWait(1);
  // The deadline is fixed once: at time 5.0, a wait of 2.0 is ready from 7.0 on. With 0 seconds,
  // the plan still asks for the next frame.
  const double until = Time::time() + w.seconds;
  plan.ready = [until] { return Time::time() >= until; };
  return {state, std::move(plan)};
}

ParkAwaiter MakePark(RoutineState* state, wait::RealSeconds w) {
  WaitSpec plan = FrameWait(1);
  const double until = Time::realtimeSinceStartup() + w.seconds;
  plan.ready = [until] { return Time::realtimeSinceStartup() >= until; };
  return {state, std::move(plan)};
}

namespace {
// A polled wait is first tested in the next frame: even one satisfied already costs a frame, so a
// loop over waits always yields to the frame loop.
ParkAwaiter PollPark(RoutineState* state, std::function<bool()> ready) {
  WaitSpec plan = FrameWait(1);
  plan.ready = std::move(ready);
  return {state, std::move(plan)};
}
}  // namespace

ParkAwaiter MakePark(RoutineState* state, wait::While w) {
  return PollPark(state, [p = std::move(w.predicate)] { return !p(); });
}

ParkAwaiter MakePark(RoutineState* state, wait::Until w) { return PollPark(state, std::move(w.predicate)); }

ParkAwaiter MakePark(RoutineState* state, const RoutineHandle& handle) {
  auto target = handle.state();
  // Nothing left to wait for: like every satisfied wait, it costs one frame.
  if (!target || target->done) return {state, FrameWait(1)};
  // The scheduler resumes a joiner right after the routine ends. A stopped routine does not end
  // inside a step of the scheduler: its joiners find it done on their next turn.
  WaitSpec plan = FrameWait(0);
  plan.ready = [target] { return target->done; };
  plan.joins = target.get();
  if (state) target->joiners.push_back(state->weak_from_this());
  return {state, std::move(plan)};
}

ParkAwaiter MakePark(RoutineState* state, WaitObject& object) {
  // Held by reference, so the object must outlive the wait; the shared_ptr overload keeps its
  // object alive itself.
  return PollPark(state, [&object] { return !object.keepWaiting(); });
}

ParkAwaiter MakePark(RoutineState* state, std::shared_ptr<WaitObject> object) {
  return PollPark(state, [object] { return !object->keepWaiting(); });
}

ParkAwaiter MakeTaskPark(RoutineState* state, std::function<bool()> ready) {
  // Unlike PollPark, this does not test first: a task that is already ready still waits for the
  // next frame.
  WaitSpec plan = FrameWait(1);
  plan.ready = std::move(ready);
  return {state, std::move(plan)};
}

RoutineHandle StartNested(RoutineState* parent, Routine routine) {
  // A null host alone is ambiguous: hasHost separates a parent whose host was destroyed from one
  // started without any.
  Component* host = parent && parent->hasHost ? parent->host.get() : nullptr;
  if (parent && parent->hasHost && !host) return {};  // the host is gone: the parent is stopping
  return Scheduler::Get().Start(std::move(routine), host);
}

ParkAwaiter PromiseBase::await_transform(Routine&& routine, Here at) {
  RoutineHandle nested = StartNested(state, std::move(routine));
  return Traced(MakePark(state, nested), "routine", at);
}

std::shared_ptr<RoutineState> AdoptTaskCoroutine(std::coroutine_handle<> handle) {
  return Scheduler::Get().Adopt(handle, true);
}

void MarkStateDone(RoutineState* state) {
  if (state) state->done = true;
}

}  // namespace detail
}  // namespace engine
