/*
 * Pins down when a suspended routine runs again: in which frame, in which part of it, and in what
 * order beside other routines. Small coroutines wait in different ways and write to the trace of a
 * Host, whose entries end in the frame number, so a test can compare exact sequences such as
 * step@0, update@1, step@1. The fixture makes the host before the first frame; starting a routine
 * runs it up to its first wait, and Step or Frames then moves time on. Later tests cover stopping,
 * failures, tasks and the scheduler's own trace.
 */
#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include "engine/core/SceneObject.h"
#include "engine/player/Time.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class Host : public Component {
 public:
  std::vector<std::string> trace;
  void Note(std::string s) { trace.push_back(std::move(s) + "@" + std::to_string(Time::frameCount())); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("late"); }
};

// Destruction of the coroutine frame is observable through this.
struct Witness {
  bool* destroyed;
  ~Witness() { *destroyed = true; }
};

// Leaves n steps in n successive frames and then the end, the first step in the frame it starts.
// With n = 0 it never suspends and is over before StartRoutine returns.
Routine CountFrames(Host* h, int n) {
  for (int i = 0; i < n; ++i) {
    h->Note("step");
    co_await wait::NextFrame();
  }
  h->Note("end");
}

Routine EndOfFrame(Host* h) {
  co_await wait::EndOfFrame();
  h->Note("eof");
}

Routine WaitSeconds(Host* h, double s) {
  co_await wait::Seconds(s);
  h->Note("seconds");
}

Routine WaitRealSeconds(Host* h, double s) {
  co_await wait::RealSeconds(s);
  h->Note("real");
}

Routine WaitPredicate(Host* h, bool* flag) {
  co_await wait::Until([flag] { return *flag; });
  h->Note("until");
  co_await wait::While([flag] { return *flag; });
  h->Note("while");
}

Routine WaitHandle(Host* h, RoutineHandle other) {
  co_await other;
  h->Note("joined");
}

Routine Throws(Host* h) {
  h->Note("before");
  co_await wait::NextFrame();
  throw std::runtime_error("boom");
}

Routine Forever(Host*, bool* destroyed) {
  Witness w{destroyed};
  while (true) co_await wait::NextFrame();
}

// Counts its own polls, so a test can tell when and how often the scheduler asks. It is awaited by
// reference and must stay alive until the wait is over.
struct Flag : WaitObject {
  bool waiting = true;
  int tests = 0;
  bool keepWaiting() override {
    ++tests;
    return waiting;
  }
};

Routine WaitFlag(Host* h, Flag* f) {
  co_await *f;
  h->Note("flag");
}

Routine Nested(Host* h) {
  co_await CountFrames(h, 1);
  h->Note("outer");
}

Task<int> Answer(int v) {
  co_await wait::NextFrame();
  co_return v * 2;
}

Task<int> Failing() {
  co_await wait::NextFrame();
  throw std::runtime_error("task failed");
}

// Answer doubles 21 to 42. An exception inside a task comes out of the co_await itself, so the try
// block around it catches it and the routine goes on to its end.
Routine AwaitTask(Host* h, int* out) {
  *out = co_await Answer(21);
  h->Note("task");
  try {
    co_await Failing();
  } catch (const std::exception& e) {
    h->Note(e.what());
  }
}

class RoutineTest : public EngineTest {
 protected:
  RoutineTest() {
    obj = SceneObject::Create("host");
    host = obj->Attach<Host>();
  }
  Ref<SceneObject> obj;
  Ref<Host> host;
  std::vector<std::string>& trace() { return host->trace; }
  bool Has(const std::string& s) { return std::find(trace().begin(), trace().end(), s) != trace().end(); }
};

TEST_F(RoutineTest, StartRunsAtOnceAndNextFrameResumesAfterUpdateOnceAFrame) {
  auto handle = host->StartRoutine(CountFrames(host.get(), 2));
  EXPECT_EQ(trace(), (std::vector<std::string>{"step@0"}));
  Step();
  Step();
  // Two steps are noted in frames 0 and 1 and the end in frame 2; each resumption falls between
  // the host's update and late update.
  EXPECT_EQ(trace(), (std::vector<std::string>{"step@0", "update@1", "step@1", "late@1", "update@2", "end@2", "late@2"}));
  EXPECT_TRUE(handle.IsDone());
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  Step();
  trace().clear();
  host->StartRoutine(EndOfFrame(host.get()));
  Step();
  EXPECT_EQ(trace(), (std::vector<std::string>{"update@2", "late@2", "eof@2"}));
}

TEST_F(RoutineTest, SecondsFollowTheTimeScaleAndRealSecondsDoNot) {
  // At half speed a 0.125 second frame adds 0.0625 scaled seconds. One real second is full at
  // frame 8 (8 * 0.125), one scaled second at frame 16 (16 * 0.0625). The fractions are exact in
  // binary, so no rounding shifts a frame.
  Time::SetTimeScale(0.5);
  host->StartRoutine(WaitSeconds(host.get(), 1.0));
  host->StartRoutine(WaitRealSeconds(host.get(), 1.0));
  Frames(9, 0.125);  // 1.125 real seconds, 0.5625 scaled
  EXPECT_TRUE(Has("real@8"));
  EXPECT_FALSE(std::any_of(trace().begin(), trace().end(), [](auto& s) { return s.starts_with("seconds"); }));
  Frames(8, 0.125);
  EXPECT_TRUE(Has("seconds@16"));
}

TEST_F(RoutineTest, ZeroSecondsStillCostsAFrame) {
  host->StartRoutine(WaitSeconds(host.get(), 0));
  EXPECT_TRUE(trace().empty());
  Step();
  EXPECT_TRUE(Has("seconds@1"));
}

TEST_F(RoutineTest, SatisfiedPredicatesAndWaitObjectsStillCostAFrame) {
  bool flag = true;
  host->StartRoutine(WaitPredicate(host.get(), &flag));
  EXPECT_TRUE(trace().empty());
  Step();
  EXPECT_TRUE(Has("until@1"));
  EXPECT_FALSE(Has("while@1"));  // flag still true: while waits
  flag = false;
  Step();
  EXPECT_TRUE(Has("while@2"));

  Flag f;
  f.waiting = false;
  host->StartRoutine(WaitFlag(host.get(), &f));
  EXPECT_EQ(f.tests, 0) << "not tested in the frame of the await";
  EXPECT_FALSE(Has("flag@2"));
  Step();
  EXPECT_TRUE(Has("flag@3"));
  EXPECT_EQ(f.tests, 1);
}

TEST_F(RoutineTest, WaitObjectIsTestedOncePerFrame) {
  Flag f;
  host->StartRoutine(WaitFlag(host.get(), &f));
  Frames(3);
  EXPECT_EQ(f.tests, 3);  // once in each of three frames
  f.waiting = false;
  Step();
  EXPECT_TRUE(Has("flag@4"));
  EXPECT_EQ(f.tests, 4);
}

// A handle with nothing left to wait for, ended or null, counts as finished, but the waiter still
// gives up the current frame.
TEST_F(RoutineTest, AwaitingAnEndedRoutineOrANullHandleWaitsAFrame) {
  auto done = host->StartRoutine(CountFrames(host.get(), 0));
  ASSERT_TRUE(done.IsDone());
  host->StartRoutine(WaitHandle(host.get(), done));
  host->StartRoutine(WaitHandle(host.get(), RoutineHandle()));
  EXPECT_FALSE(Has("joined@0"));
  Step();
  EXPECT_EQ(std::count(trace().begin(), trace().end(), "joined@1"), 2);
}

// A retry loop over a routine that ends at once yields to the frame loop on every turn.
TEST_F(RoutineTest, ALoopOnARoutineThatEndsAtOnceTakesOneFrameATurn) {
  struct Retry {
    static Routine Try(int* tries) {
      ++*tries;
      co_return;
    }
    static Routine Loop(Host* h, int* tries) {
      while (*tries < 3) co_await Try(tries);
      h->Note("through");
    }
  };
  int tries = 0;
  host->StartRoutine(Retry::Loop(host.get(), &tries));
  EXPECT_EQ(tries, 1);
  Step();
  EXPECT_EQ(tries, 2);
  Step();
  EXPECT_EQ(tries, 3);
  // The third try ends in frame 2, but awaiting it costs a frame like the others, so the loop
  // condition is next tested in frame 3.
  EXPECT_FALSE(Has("through@2"));
  Step();
  EXPECT_TRUE(Has("through@3"));
}

TEST_F(RoutineTest, WaiterResumesRightAfterTheAwaitedRoutineEndsInTheSameFrame) {
  auto inner = host->StartRoutine(CountFrames(host.get(), 3));
  host->StartRoutine(WaitHandle(host.get(), inner));
  Frames(4);
  auto end = std::find(trace().begin(), trace().end(), "end@3");
  ASSERT_NE(end, trace().end());
  // The neighbouring entry is what matters: no other note may come between the end and the waiter.
  // The fourth frame shows that the waiter is not resumed twice.
  ASSERT_NE(end + 1, trace().end());
  EXPECT_EQ(*(end + 1), "joined@3");
  EXPECT_EQ(std::count_if(trace().begin(), trace().end(), [](auto& s) { return s.starts_with("joined"); }), 1);
}

// One waiter starts before the routine it awaits, one after it: both resume in the frame it ends,
// in the order they began to wait.
TEST_F(RoutineTest, WaitersResumeInTheFrameTheRoutineEndsWhateverTheirStartOrder) {
  struct Late {
    // Takes a pointer because it starts before the awaited routine exists; the handle is read
    // after the first frame. That also makes it begin to wait in frame 1, later than the
    // WaitHandle routine in frame 0, hence joined before also.
    static Routine Run(Host* h, RoutineHandle* other) {
      co_await wait::NextFrame();
      co_await *other;
      h->Note("also");
    }
  };
  RoutineHandle inner;
  host->StartRoutine(Late::Run(host.get(), &inner));
  inner = host->StartRoutine(CountFrames(host.get(), 2));
  host->StartRoutine(WaitHandle(host.get(), inner));
  Frames(2);
  EXPECT_EQ(trace(), (std::vector<std::string>{"step@0", "update@1", "step@1", "late@1", "update@2", "end@2",
                                               "joined@2", "also@2", "late@2"}));
}

Routine Chain(Host* h, int depth) {
  if (depth == 0) {
    co_await wait::NextFrame();
    h->Note("innermost");
    co_return;
  }
  co_await Chain(h, depth - 1);
  h->Note("level" + std::to_string(depth));
}

TEST_F(RoutineTest, ANestedChainUnwindsInTheFrameItsInnermostRoutineEnds) {
  // Four routines deep; a frame per level would put level3 at frame 4 instead of frame 1.
  host->StartRoutine(Chain(host.get(), 3));
  Step();
  EXPECT_EQ(trace(), (std::vector<std::string>{"update@1", "innermost@1", "level1@1", "level2@1", "level3@1", "late@1"}));
}

// The waiter goes on within the end-of-frame turn, after the late update, rather than in frame 2.
TEST_F(RoutineTest, ARoutineEndingAtTheEndOfTheFrameResumesItsWaiterThere) {
  auto inner = host->StartRoutine(EndOfFrame(host.get()));
  host->StartRoutine(WaitHandle(host.get(), inner));
  Step();
  EXPECT_EQ(trace(), (std::vector<std::string>{"update@1", "late@1", "eof@1", "joined@1"}));
}

// Stopping frees the coroutine frame at once. Unlike an ordinary end, it does not resume the
// waiter on the spot: that happens in the waiter's own turn, in frame 2.
TEST_F(RoutineTest, AStoppedRoutineLetsItsWaiterGoOnItsNextTurn) {
  bool destroyed = false;
  auto forever = host->StartRoutine(Forever(host.get(), &destroyed));
  host->StartRoutine(WaitHandle(host.get(), forever));
  Step();
  host->StopRoutine(forever);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(Has("joined@1"));
  Step();
  EXPECT_TRUE(Has("joined@2"));
}

// The target is deactivated before the inner routine ends, so the waiter has already been stopped
// when the inner one would resume it. A stopped routine reports IsDone though it never reached its
// end.
TEST_F(RoutineTest, AWaiterWhoseHostWentInactiveIsNotResumed) {
  auto other = SceneObject::Create("other");
  auto otherHost = other->Attach<Host>();
  struct Deactivate {
    static Routine Run(Host* h, Ref<SceneObject> target) {
      co_await wait::NextFrame();
      target->Activate(false);
      h->Note("deactivated");
    }
  };
  auto inner = host->StartRoutine(Deactivate::Run(host.get(), other));
  auto waiter = otherHost->StartRoutine(WaitHandle(otherHost.get(), inner));
  Frames(2);
  EXPECT_TRUE(Has("deactivated@1"));
  EXPECT_TRUE(waiter.IsDone());
  EXPECT_TRUE(otherHost->trace.empty() ||
              std::none_of(otherHost->trace.begin(), otherHost->trace.end(), [](auto& s) { return s.starts_with("joined"); }));
}

// An escaping exception ends the routine in frame 1 much like a normal return: it is logged, not
// passed on to the waiter, which resumes in the same frame.
TEST_F(RoutineTest, ExceptionIsLoggedEndsTheRoutineAndResumesItsWaiter) {
  auto failing = host->StartRoutine(Throws(host.get()));
  host->StartRoutine(WaitHandle(host.get(), failing));
  Frames(3);
  EXPECT_TRUE(failing.IsDone());
  EXPECT_TRUE(log.Has(LogLevel::Exception, "boom"));
  EXPECT_TRUE(Has("joined@1"));
}

TEST_F(RoutineTest, DestroyingOrDeactivatingTheHostStopsItsRoutines) {
  bool destroyedA = false, destroyedB = false;
  auto a = host->StartRoutine(Forever(host.get(), &destroyedA));
  Step();
  obj->Activate(false);
  EXPECT_TRUE(destroyedA);
  EXPECT_TRUE(a.IsDone());
  obj->Activate(true);
  auto b = host->StartRoutine(Forever(host.get(), &destroyedB));
  DestroyNow(obj);
  EXPECT_TRUE(destroyedB);
  EXPECT_TRUE(b.IsDone());
  EXPECT_EQ(Scheduler::Get().liveCount(), 0u);
}

TEST_F(RoutineTest, StopRoutineAndStopAllEndThemAndFreeTheirFrames) {
  bool d1 = false, d2 = false, d3 = false;
  auto r1 = host->StartRoutine(Forever(host.get(), &d1));
  host->StartRoutine(Forever(host.get(), &d2));
  host->StartRoutine(Forever(host.get(), &d3));
  host->StopRoutine(r1);
  EXPECT_TRUE(d1);
  EXPECT_FALSE(d2);
  host->StopAllRoutines();
  EXPECT_TRUE(d2 && d3);
}

// Nothing of the body runs, not even the part before its first wait, so the trace stays empty.
TEST_F(RoutineTest, StartOnAnInactiveObjectGivesANullHandle) {
  obj->Activate(false);
  auto h = host->StartRoutine(CountFrames(host.get(), 1));
  EXPECT_TRUE(h.IsNull());
  EXPECT_TRUE(trace().empty());
  EXPECT_TRUE(log.HasPrefix("a routine cannot start on host"));
}

TEST_F(RoutineTest, AwaitingARoutineRunsItOnTheSameHost) {
  host->StartRoutine(Nested(host.get()));
  Frames(3);
  EXPECT_TRUE(Has("end@1"));
  EXPECT_TRUE(Has("outer@1"));
}

TEST_F(RoutineTest, TasksGiveTheirValueOrRethrowTheirFailure) {
  int value = 0;
  host->StartRoutine(AwaitTask(host.get(), &value));
  Frames(6);
  EXPECT_EQ(value, 42);
  // The exact frame is left open: two tasks of one frame each, with the hand-overs between them,
  // may end anywhere from frame 3 to 5.
  EXPECT_TRUE(Has("task failed@" + std::to_string(4)) || Has("task failed@3") || Has("task failed@5"));
  EXPECT_FALSE(log.Has(LogLevel::Exception, "task failed"));
}

TEST_F(RoutineTest, TaskSourceCompletesAWaitingRoutine) {
  TaskSource<std::string> source;
  std::string got;
  struct R {
    static Routine Run(Task<std::string> t, std::string* out) { *out = co_await t; }
  };
  host->StartRoutine(R::Run(source.task(), &got));
  Step();
  EXPECT_TRUE(got.empty());
  source.SetResult("ready");
  Step();
  EXPECT_EQ(got, "ready");
}

struct Traced {
  // The assignment must stay directly above the co_await, since __LINE__ + 1 has to name the line
  // the trace reports.
  static Routine Waits(int* line) {
    *line = __LINE__ + 1;
    co_await wait::NextFrame();
  }
};

// The lines of the trace that end with ending, whatever the compiler calls the anonymous namespace.
std::vector<std::string> TraceLines(const testing_support::LogCapture& log, const std::string& ending) {
  std::vector<std::string> out;
  for (const std::string& text : log.texts())
    if (text.starts_with("[routine] ") && text.ends_with(ending)) out.push_back(text.substr(0, text.size() - ending.size()));
  return out;
}

TEST_F(RoutineTest, TheTraceTellsEachWaitAndResumptionWithItsFrameFunctionAndLine) {
  // Tracing is a static switch, so a guard turns it off again at the end of the block, before the
  // checks and for the second half of the test.
  struct TraceOn {
    TraceOn() { Scheduler::SetTrace(true); }
    ~TraceOn() { Scheduler::SetTrace(false); }
  };
  int line = 0;
  {
    TraceOn on;
    host->StartRoutine(Traced::Waits(&line));
    Step();
  }
  const std::string where = "Traced::Waits:" + std::to_string(line);
  auto waits = TraceLines(log, where + " waits on next frame");
  ASSERT_EQ(waits.size(), 1u) << log.Dump();
  EXPECT_TRUE(waits[0].starts_with("[routine] frame 0 update 0.0 ms: ")) << waits[0];
  auto resumed = TraceLines(log, where + " resumes after next frame (waited since frame 0)");
  ASSERT_EQ(resumed.size(), 1u) << log.Dump();
  EXPECT_TRUE(resumed[0].starts_with("[routine] frame 1 update 16.7 ms: ")) << resumed[0];

  // The lines of the traced run are still in the log and would make the check below fail.
  log.Clear();
  host->StartRoutine(Traced::Waits(&line));
  Step();
  EXPECT_FALSE(log.HasPrefix("[routine] ")) << "off, the trace writes nothing";
}

}  // namespace
