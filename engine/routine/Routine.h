#pragma once
// Frame-stepped routines on C++20 coroutines. A routine is started by a component (its host), runs at
// once up to its first suspension and is resumed by the frame loop when what it awaits is satisfied:
//
//   co_await wait::NextFrame();          the next frame
//   co_await wait::Seconds(s);           s seconds of scaled time (at least one frame)
//   co_await wait::RealSeconds(s);       s seconds of real time (at least one frame)
//   co_await wait::EndOfFrame();         the end of this frame
//   co_await wait::While(pred);          while pred() holds (tested once per frame, from the next)
//   co_await wait::Until(pred);          until pred() holds (the same)
//   co_await handle;                     until that routine has ended: a running one resumes its
//                                        waiter right after it ends, in the same frame; an ended
//                                        one or a null handle waits one frame
//   co_await waitObject;                 while keepWaiting() (tested once per frame, from the next)
//   co_await OtherRoutine(...);          starts it on the same host and waits for it
//   co_await task;                       until the task completes; gives its value (a completed
//                                        task does not suspend)
//
// Every wait but the end-of-frame one and the join of a running routine resumes in a later frame,
// even when it is already satisfied, so a loop of waits never spins inside one frame.
//
// A routine ends when its body returns, when it is stopped, or when its host is destroyed or its
// object deactivated. An exception escaping a step is logged as an exception and ends the routine;
// whatever waits on it resumes. Parameters are taken by value: a reference parameter can dangle once
// the caller returns. Never make a capturing lambda a coroutine. g++ 12 destroys some temporaries of
// a co_await expression more than once: a closure passed to wait::While/Until (its captures must be
// frame locals captured by reference, or plain values), and the result of a conditional (?:) operand
// (name it first: `RoutineHandle h; if (x) h = ...; co_await h;`).
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <utility>

#include "engine/core/Object.h"
#include "engine/routine/WaitObject.h"

namespace engine {

class Component;
struct RoutineState;

// Where a co_await stands in the code, for the scheduler's trace. A compiler without the source
// location builtin (clang before 15 with this library) gets a stand-in that knows nothing.
#if defined(__cpp_lib_source_location)
using WaitPlace = std::source_location;
#else
struct WaitPlace {
  static constexpr WaitPlace current() noexcept { return {}; }
  constexpr unsigned line() const noexcept { return 0; }
  constexpr const char* function_name() const noexcept { return ""; }
};
#endif

// What a suspended routine waits for, as the scheduler polls it.
struct WaitSpec {
  enum class Phase { Update, EndOfFrame };
  Phase phase = Phase::Update;
  long long minFrame = 0;       // not resumed before this frame
  std::function<bool()> ready;  // empty: ready as soon as minFrame is reached
  const RoutineState* joins = nullptr;  // the routine awaited: its end resumes this one at once
  const char* kind = "";                // what is awaited, and where: for the scheduler's trace
  WaitPlace where;
};

// Handle of a started routine. Copies share the routine; a default handle is null.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
  bool IsNull() const { return !state_; }
  bool IsDone() const;
  explicit operator bool() const { return state_ != nullptr; }
  const std::shared_ptr<RoutineState>& state() const { return state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

namespace wait {
struct NextFrame {};
struct EndOfFrame {};
struct Seconds {
  double seconds;
  explicit Seconds(double s) : seconds(s) {}
};
struct RealSeconds {
  double seconds;
  explicit RealSeconds(double s) : seconds(s) {}
};
struct While {
  std::function<bool()> predicate;
  explicit While(std::function<bool()> p) : predicate(std::move(p)) {}
};
struct Until {
  std::function<bool()> predicate;
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
};
}  // namespace wait

class Routine;
template <class T>
class Task;

namespace detail {

// Awaiter that parks the coroutine in the scheduler with a wait plan.
struct ParkAwaiter {
  RoutineState* state;
  WaitSpec plan;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) noexcept;
  void await_resume() const noexcept {}
};

WaitSpec FrameWait(int framesAhead);
ParkAwaiter MakePark(RoutineState* state, wait::NextFrame);
ParkAwaiter MakePark(RoutineState* state, wait::EndOfFrame);
ParkAwaiter MakePark(RoutineState* state, wait::Seconds w);
ParkAwaiter MakePark(RoutineState* state, wait::RealSeconds w);
ParkAwaiter MakePark(RoutineState* state, wait::While w);
ParkAwaiter MakePark(RoutineState* state, wait::Until w);
ParkAwaiter MakePark(RoutineState* state, const RoutineHandle& handle);
ParkAwaiter MakePark(RoutineState* state, WaitObject& object);
ParkAwaiter MakePark(RoutineState* state, std::shared_ptr<WaitObject> object);
RoutineHandle StartNested(RoutineState* parent, Routine routine);

// Shared by the promise types of routines and tasks: where the coroutine's state lives and how each
// awaited thing turns into a wait.
struct PromiseBase {
  RoutineState* state = nullptr;

  void unhandled_exception() noexcept;

  using Here = WaitPlace;
  auto await_transform(wait::NextFrame w, Here at = Here::current()) { return Traced(MakePark(state, w), "next frame", at); }
  auto await_transform(wait::EndOfFrame w, Here at = Here::current()) { return Traced(MakePark(state, w), "end of frame", at); }
  auto await_transform(wait::Seconds w, Here at = Here::current()) { return Traced(MakePark(state, w), "seconds", at); }
  auto await_transform(wait::RealSeconds w, Here at = Here::current()) {
    return Traced(MakePark(state, w), "real seconds", at);
  }
  auto await_transform(wait::While w, Here at = Here::current()) { return Traced(MakePark(state, std::move(w)), "while", at); }
  auto await_transform(wait::Until w, Here at = Here::current()) { return Traced(MakePark(state, std::move(w)), "until", at); }
  auto await_transform(const RoutineHandle& h, Here at = Here::current()) { return Traced(MakePark(state, h), "routine", at); }
  auto await_transform(WaitObject& o, Here at = Here::current()) { return Traced(MakePark(state, o), "wait object", at); }
  template <class W>
    requires std::is_base_of_v<WaitObject, W>
  auto await_transform(const std::shared_ptr<W>& o, Here at = Here::current()) {
    return Traced(MakePark(state, std::static_pointer_cast<WaitObject>(o)), "wait object", at);
  }
  template <class W>
    requires std::is_base_of_v<WaitObject, W>
  auto await_transform(const Ref<W>& o, Here at = Here::current()) {
    return Traced(MakePark(state, *o), "wait object", at);
  }
  ParkAwaiter await_transform(Routine&& routine, Here at = Here::current());
  template <class T>
  auto await_transform(Task<T>&& task, Here at = Here::current());
  template <class T>
  auto await_transform(Task<T>& task, Here at = Here::current());

  static ParkAwaiter Traced(ParkAwaiter park, const char* kind, Here at) {
    park.plan.kind = kind;
    park.plan.where = at;
    return park;
  }
};

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

}  // namespace detail

class Routine {
 public:
  struct promise_type : detail::PromiseBase {
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    detail::FinalAwaiter final_suspend() noexcept;
    void return_void() noexcept {}
  };

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine over to the scheduler (used by StartRoutine).
  std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Starts a routine without a host component (the frame loop still resumes it). Used by tasks and by
// the platform for routines that belong to nothing in a scene.
RoutineHandle StartFreeRoutine(Routine routine);

}  // namespace engine

#include "engine/routine/Task.h"
