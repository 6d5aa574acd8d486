// Scheduler flow: Start() adopts a coroutine and resumes it at once; every suspension stores a
// WaitSpec in the routine's state (ParkAwaiter). Each frame, RunUpdatePhase() and
// RunEndOfFramePhase() walk a snapshot of the states in start order and resume those whose wait is
// satisfied; a routine that awaits another is resumed right after that one ends. Finished or stopped
// coroutines have their frames destroyed as soon as they are not
// running; a frame is never destroyed while it is executing.
#include "engine/routine/Scheduler.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"
#include "engine/player/Time.h"

namespace engine {
namespace {
std::unique_ptr<Scheduler>& Instance() {
  static std::unique_ptr<Scheduler> instance;
  return instance;
}

void LogEscaped(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Exception("unknown exception escaped a routine");
  }
}
bool gTrace = false;

// "Vantor::AOT_Start::CoStart" of "engine::Routine Vantor::AOT_Start::CoStart()".
std::string_view ShortFunction(std::string_view name) {
  name = name.substr(0, name.find('('));
  const size_t space = name.rfind(' ');
  return space == std::string_view::npos ? name : name.substr(space + 1);
}

std::string Where(const WaitSpec& wait) {
  return fmt::format("{}:{}", ShortFunction(wait.where.function_name()), wait.where.line());
}

}  // namespace

void Scheduler::SetTrace(bool on) { gTrace = on; }

void Scheduler::TraceWait(RoutineState& state) const {
  if (!gTrace) return;
  state.parkedFrame = Time::frameCount();
  Log::Info(fmt::format("[routine] frame {} {} {:.1f} ms: {} waits on {}", state.parkedFrame, inEndOfFrame_ ? "end" : "update",
                        Time::realtimeSinceStartup() * 1000, Where(state.wait), state.wait.kind));
}

void Scheduler::TraceResume(const RoutineState& state) const {
  if (!gTrace || state.wait.where.line() == 0) return;
  Log::Info(fmt::format("[routine] frame {} {} {:.1f} ms: {} resumes after {} (waited since frame {})", Time::frameCount(),
                        inEndOfFrame_ ? "end" : "update", Time::realtimeSinceStartup() * 1000, Where(state.wait),
                        state.wait.kind, state.parkedFrame));
}

Scheduler& Scheduler::Get() {
  auto& instance = Instance();
  if (!instance) instance = std::make_unique<Scheduler>();
  return *instance;
}

void Scheduler::Reset() { Instance().reset(); }

Scheduler::~Scheduler() {
  // Destroying a frame may release the last reference to other states; take them out first.
  auto states = std::move(states_);
  for (auto& s : states) {
    s->done = true;
    if (s->handle) std::exchange(s->handle, {}).destroy();
  }
}

RoutineHandle Scheduler::Start(Routine routine, Component* host) {
  auto typed = routine.Release();
  auto state = Adopt(typed, false);
  if (!state) return {};
  typed.promise().state = state.get();
  if (host) {
    state->host = Ref<Component>(host);
    state->hasHost = true;
  }
  Resume(state);
  return RoutineHandle(state);
}

std::shared_ptr<RoutineState> Scheduler::Adopt(std::coroutine_handle<> handle, bool isTask) {
  if (!handle) return nullptr;
  auto state = std::make_shared<RoutineState>();
  state->handle = handle;
  state->isTask = isTask;
  states_.push_back(state);
  return state;
}

void Scheduler::Stop(const std::shared_ptr<RoutineState>& state) {
  if (!state || state->done) return;
  state->done = true;
  state->stopRequested = true;
  if (!state->running) Finish(*state);
}

void Scheduler::StopAllOf(const Component* host) {
  // Copy: stopping destroys frames, which may start or stop other routines.
  auto states = states_;
  for (auto& s : states)
    if (s->hasHost && !s->done && s->host.get() == host) Stop(s);
}

void Scheduler::RunUpdatePhase() { RunPhase(WaitSpec::Phase::Update); }

void Scheduler::RunEndOfFramePhase() {
  inEndOfFrame_ = true;
  RunPhase(WaitSpec::Phase::EndOfFrame);
  inEndOfFrame_ = false;
}

void Scheduler::RunPhase(WaitSpec::Phase phase) {
  const long long frame = Time::frameCount();
  // The snapshot reuses the last phase's buffer, so a frame allocates nothing here; a nested phase
  // finds the buffer taken and makes its own.
  std::vector<std::shared_ptr<RoutineState>> snapshot = std::move(spare_);
  snapshot.assign(states_.begin(), states_.end());
  for (auto& s : snapshot) {
    if (s->done || s->running) continue;
    if (HostGone(*s)) {
      Stop(s);
      continue;
    }
    if (s->wait.phase != phase || frame < s->wait.minFrame) continue;
    if (s->wait.ready && !s->wait.ready()) continue;
    Resume(s);
  }
  snapshot.clear();
  spare_ = std::move(snapshot);
  Compact();
}

bool Scheduler::HostGone(const RoutineState& state) const {
  if (!state.hasHost) return false;
  Component* host = state.host.get();
  return !host || !host->sceneObject().activeInTree();
}

void Scheduler::Resume(const std::shared_ptr<RoutineState>& state) {
  TraceResume(*state);
  state->wait = WaitSpec{};
  state->running = true;
  ++depth_;
  state->handle.resume();
  --depth_;
  state->running = false;
  if (state->error) {
    auto error = std::exchange(state->error, nullptr);
    LogEscaped(error);
    state->done = true;
  }
  if (!state->done) return;
  Finish(*state);
  ResumeJoiners(*state);
}

void Scheduler::ResumeJoiners(RoutineState& ended) {
  auto joiners = std::exchange(ended.joiners, {});
  for (auto& weak : joiners) {
    auto joiner = weak.lock();
    if (!joiner || joiner->done || joiner->running || joiner->wait.joins != &ended) continue;
    if (HostGone(*joiner)) {
      Stop(joiner);
      continue;
    }
    Resume(joiner);
  }
}

void Scheduler::Finish(RoutineState& state) {
  state.done = true;
  if (state.handle) std::exchange(state.handle, {}).destroy();
}

void Scheduler::Compact() {
  if (depth_ > 0) return;
  for (auto& s : states_)
    if (s->done && !s->running && s->handle) Finish(*s);
  std::erase_if(states_, [](const std::shared_ptr<RoutineState>& s) { return s->done && !s->running; });
}

size_t Scheduler::liveCount() const {
  return static_cast<size_t>(std::count_if(states_.begin(), states_.end(),
                                           [](const auto& s) { return !s->done; }));
}

}  // namespace engine
