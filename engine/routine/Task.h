/*
 * The outcome of an operation lives in one heap-allocated TaskShared, which the task handles, the
 * awaiters and the producer hold together, so it survives whichever of them goes first. The
 * producer is either a coroutine's promise or a TaskSource; it stores a value or an error and only
 * then sets done. Waiting is polling: an awaiting coroutine parks with a closure that reads done,
 * and the scheduler tests it in its frame phases. The header relies on declarations from
 * Routine.h, which includes it at its end.
 */
#pragma once
// Task<T>: the result of an asynchronous operation that continues on the main thread. A coroutine
// returning Task<T> starts at once (like an asynchronous method) and is resumed by the frame loop; a
// TaskSource<T> completes a task by hand. Awaiting a task gives its value, or rethrows its failure.
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

template <class T>
struct TaskShared {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
};
template <>
struct TaskShared<void> {
  bool done = false;
  std::exception_ptr error;
};

namespace detail {

std::shared_ptr<RoutineState> AdoptTaskCoroutine(std::coroutine_handle<> handle);
void MarkStateDone(RoutineState* state);
ParkAwaiter MakeTaskPark(RoutineState* state, std::function<bool()> ready);

// A promise may not declare both return_value and return_void, so the choice is made by
// specializing on T. The cast reaches shared, which belongs to the derived promise.
template <class T, class Promise>
struct TaskReturn {
  template <class U>
  void return_value(U&& value) {
    static_cast<Promise*>(this)->shared->value.emplace(std::forward<U>(value));
  }
};
template <class Promise>
struct TaskReturn<void, Promise> {
  void return_void() noexcept {}
};

template <class T>
struct TaskAwaiter {
  ParkAwaiter park;
  std::shared_ptr<TaskShared<T>> shared;
  // Completion is tested again here, so a task that is already done gives its value without
  // suspending.
  bool await_ready() const noexcept { return shared->done; }
  void await_suspend(std::coroutine_handle<> h) noexcept { park.await_suspend(h); }
  // Returns a copy and leaves the value in place, so several coroutines can await the same task.
  T await_resume() const {
    if (shared->error) std::rethrow_exception(shared->error);
    if constexpr (!std::is_void_v<T>) return *shared->value;
  }
};

}  // namespace detail

template <class T>
class Task {
 public:
  struct promise_type : detail::PromiseBase, detail::TaskReturn<T, promise_type> {
    std::shared_ptr<TaskShared<T>> shared = std::make_shared<TaskShared<T>>();
    // Holds the state for as long as the frame exists, because the base's state is a raw pointer.
    std::shared_ptr<RoutineState> keep;  // the scheduler's state for this coroutine

    // Runs before the body starts, so state is already set when the first co_await passes it to
    // MakePark.
    Task get_return_object() {
      keep = detail::AdoptTaskCoroutine(std::coroutine_handle<promise_type>::from_promise(*this));
      state = keep.get();
      return Task(shared);
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    // The value or error is stored by now, so whoever sees done can read it. FinalAwaiter
    // suspends, which leaves the finished frame for the scheduler to destroy.
    auto final_suspend() noexcept {
      shared->done = true;
      detail::MarkStateDone(state);
      return detail::FinalAwaiter{};
    }
    // Replaces the base's handler: the failure is kept for whoever awaits the task. final_suspend
    // still follows and marks the task done.
    void unhandled_exception() noexcept { shared->error = std::current_exception(); }
  };

  Task() = default;
  explicit Task(std::shared_ptr<TaskShared<T>> shared) : shared_(std::move(shared)) {}

  // A task that has already completed with value.
  template <class U = T>
    requires(!std::is_void_v<U>)
  static Task FromResult(U value) {
    auto s = std::make_shared<TaskShared<T>>();
    s->value.emplace(std::move(value));
    s->done = true;
    return Task(s);
  }
  static Task Completed()
    requires std::is_void_v<T>
  {
    auto s = std::make_shared<TaskShared<T>>();
    s->done = true;
    return Task(s);
  }

  bool valid() const { return shared_ != nullptr; }
  bool IsDone() const { return shared_ && shared_->done; }
  bool IsFaulted() const { return shared_ && shared_->error != nullptr; }
  std::exception_ptr error() const { return shared_ ? shared_->error : nullptr; }
  // The value of a completed task (rethrows its failure).
  decltype(auto) Result() const {
    if (shared_->error) std::rethrow_exception(shared_->error);
    if constexpr (!std::is_void_v<T>) return *shared_->value;
  }
  const std::shared_ptr<TaskShared<T>>& shared() const { return shared_; }

 private:
  std::shared_ptr<TaskShared<T>> shared_;
};

template <class T>
class TaskSource {
 public:
  TaskSource() : shared_(std::make_shared<TaskShared<T>>()) {}
  Task<T> task() const { return Task<T>(shared_); }
  template <class U = T>
    requires(!std::is_void_v<U>)
  void SetResult(U value) {
    // The first outcome wins: SetResult(1) followed by SetResult(2) leaves 1.
    if (shared_->done) return;
    shared_->value.emplace(std::move(value));
    shared_->done = true;
  }
  // After SetException this changes nothing: the error stays and is still rethrown.
  void SetDone()
    requires std::is_void_v<T>
  {
    shared_->done = true;
  }
  void SetException(std::exception_ptr error) {
    if (shared_->done) return;
    shared_->error = std::move(error);
    shared_->done = true;
  }
  bool IsDone() const { return shared_->done; }

 private:
  std::shared_ptr<TaskShared<T>> shared_;
};

template <class T>
auto detail::PromiseBase::await_transform(Task<T>& task, Here at) {
  auto shared = task.shared();
  if (!shared) shared = std::make_shared<TaskShared<T>>();  // an empty task never completes
  // Closure and awaiter hold shared by value, so the task handle may go away during the wait.
  return detail::TaskAwaiter<T>{Traced(MakeTaskPark(state, [shared] { return shared->done; }), "task", at), shared};
}
template <class T>
auto detail::PromiseBase::await_transform(Task<T>&& task, Here at) {
  // A named rvalue reference is an lvalue, so this picks the overload above; passing at keeps the
  // caller's place in the trace.
  return await_transform(task, at);
}

}  // namespace engine
