#pragma once
// The routine scheduler: owns every suspended routine and task coroutine, and resumes them in the
// frame loop's routine phase (and end-of-frame phase) when their waits are satisfied.
#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace engine {

struct RoutineState : std::enable_shared_from_this<RoutineState> {
  std::coroutine_handle<> handle;
  Ref<Component> host;
  bool hasHost = false;
  bool isTask = false;
  bool done = false;
  bool running = false;
  bool stopRequested = false;
  WaitSpec wait;
  long long parkedFrame = 0;  // the frame of the last suspension (traced only)
  std::exception_ptr error;
  std::vector<std::weak_ptr<RoutineState>> joiners;  // routines that await this one
};

class Scheduler {
 public:
  static Scheduler& Get();
  static void Reset();  // destroys every coroutine frame (the world is being torn down)

  RoutineHandle Start(Routine routine, Component* host);
  std::shared_ptr<RoutineState> Adopt(std::coroutine_handle<> handle, bool isTask);
  void Stop(const std::shared_ptr<RoutineState>& state);
  void StopAllOf(const Component* host);

  // Frame phases.
  void RunUpdatePhase();
  void RunEndOfFramePhase();
  bool inEndOfFramePhase() const { return inEndOfFrame_; }
  size_t liveCount() const;

  // Trace: when on, every suspension and resumption is logged with the frame, the awaiting
  // function and line, and what it waits on. Off by default; off, it costs a test per suspension.
  static void SetTrace(bool on);
  void TraceWait(RoutineState& state) const;

  ~Scheduler();

 private:
  void RunPhase(WaitSpec::Phase phase);
  void Resume(const std::shared_ptr<RoutineState>& state);
  void Finish(RoutineState& state);
  void ResumeJoiners(RoutineState& ended);
  bool HostGone(const RoutineState& state) const;
  void Compact();

  std::vector<std::shared_ptr<RoutineState>> states_;
  std::vector<std::shared_ptr<RoutineState>> spare_;  // the phases' snapshot buffer
  void TraceResume(const RoutineState& state) const;

  bool inEndOfFrame_ = false;
  int depth_ = 0;
};

}  // namespace engine
