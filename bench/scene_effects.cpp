// Scene effects on the virtual clock: 1,000 running camera shakes (each on its own camera) and 1,000
// follow pairs for 600 frames, beside the same frames with the follow pairs alone and with 1,000
// routines that only wait a frame (the scheduler's own cost), with the allocations per frame; and
// the shake step alone beside a bare pose write of the same cameras.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <memory>
#include <vector>

#include "effects/scene/QV_FishEffFollowManager.h"
#include "effects/scene/Tamrix_CameraShake.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Random.h"
#include "engine/player/Player.h"
#include "engine/player/Screen.h"
#include "engine/render/Camera.h"
#include "engine/routine/Routine.h"

using namespace engine;

namespace {

constexpr int kCount = 1000;
constexpr int kFrames = 600;
constexpr double kDt = 1.0 / 60;

// 1,000 shakes of a length that outlasts the run, each licensed to go on (enabling one after another
// would otherwise leave only the last one running), and 1,000 effects following 1,000 bones.
struct SceneOfEffects {
  std::unique_ptr<Player> player = std::make_unique<Player>();
  std::vector<Ref<Tamrix_CameraShake>> shakes;
  std::vector<Ref<Transform>> bones;

  enum class Content { kShakesAndFollows, kFollows, kNone };
  explicit SceneOfEffects(Content content) {
    Screen::SetScreen(1280, 720);
    if (content == Content::kShakesAndFollows) BuildShakes();
    if (content != Content::kNone) BuildFollows();
    player->Step(kDt);  // first frames: starts and set-ups
  }
  void BuildShakes() {
    for (int i = 0; i < kCount; ++i) {
      auto camera = SceneObject::Create("cam")->Attach<Camera>();
      auto shaker = SceneObject::Create("shaker");
      shaker->transform().localPosition = {0.5f, 0.5f, 20};
      shaker->Activate(false);
      auto shake = shaker->Attach<Tamrix_CameraShake>();
      shake->targetCamera = camera;
      shake->Duration = 1e6f;
      shaker->Activate(true);
      shakes.push_back(shake);
    }
    for (auto& shake : shakes) shake->canUpdate = true;
  }
  void BuildFollows() {
    auto manager = SceneObject::Create("manager")->Attach<QV_FishEffFollowManager>();
    for (int i = 0; i < kCount; ++i) {
      auto bone = SceneObject::Create("bone");
      auto effect = SceneObject::Create("effect");
      effect->transform().localPosition = {1, 0, 0};
      manager->FollowRoots.push_back(Ref<Transform>(&bone->transform()));
      manager->FollowTrans.push_back(Ref<Transform>(&effect->transform()));
      bones.push_back(manager->FollowRoots.back());
    }
  }
};

// A routine that only waits for the next frame, forever: what the scheduler costs per shake.
class Idler : public Component {
 public:
  void OnStart() override { StartRoutine(Idle()); }
  Routine Idle() {
    for (;;) co_await wait::NextFrame();
  }
};

void RunFrames(benchmark::State& state, SceneOfEffects& scene) {
  long allocations = 0;
  for (auto _ : state) {
    const long before = gAllocations.load();
    for (int frame = 0; frame < kFrames; ++frame) {
      for (auto& bone : scene.bones) bone->localPosition.y += 0.01f;
      scene.player->Step(kDt);
    }
    allocations += gAllocations.load() - before;
  }
  const double frames = double(state.iterations()) * kFrames;
  state.counters["time_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert) ;
  state.counters["allocs_per_frame"] = benchmark::Counter(double(allocations) / frames);
}

void BM_ShakesAndFollowsFrames(benchmark::State& state) {
  SceneOfEffects scene(SceneOfEffects::Content::kShakesAndFollows);
  RunFrames(state, scene);
  state.counters["time_per_shake_and_pair"] =
      benchmark::Counter(double(state.iterations()) * kFrames * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShakesAndFollowsFrames)->Unit(benchmark::kMillisecond);

// The follow pairs alone: what one pair's step costs, to set the shake step beside.
void BM_FollowsFrames(benchmark::State& state) {
  SceneOfEffects scene(SceneOfEffects::Content::kFollows);
  RunFrames(state, scene);
  state.counters["time_per_pair"] =
      benchmark::Counter(double(state.iterations()) * kFrames * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FollowsFrames)->Unit(benchmark::kMillisecond);

void BM_ReferenceIdleRoutineFrames(benchmark::State& state) {
  SceneOfEffects scene(SceneOfEffects::Content::kNone);
  for (int i = 0; i < kCount; ++i) SceneObject::Create("idler")->Attach<Idler>();
  scene.player->Step(kDt);
  RunFrames(state, scene);
}
BENCHMARK(BM_ReferenceIdleRoutineFrames)->Unit(benchmark::kMillisecond);

// The step alone: 1,000 cameras, each through whole shakes of the default 2 seconds (120 steps), set
// up again between shakes outside the timing.
struct Cameras {
  std::unique_ptr<Player> player = std::make_unique<Player>();
  std::vector<Transform*> transforms;
  std::vector<CameraShakeMotion> motions;
  AnimationCurve curve = AnimationCurve::Eased(0, 1, 1, 0);
  Cameras() {
    for (int i = 0; i < kCount; ++i) transforms.push_back(&SceneObject::Create("cam")->transform());
    motions.resize(kCount);
    SetUp();
  }
  void SetUp() {
    for (int i = 0; i < kCount; ++i) motions[i].SetUp(*transforms[i], {0.5f, 0.5f, 20}, 100);
  }
};

void BM_ShakeStep(benchmark::State& state) {
  Cameras c;
  const CameraShakeSettings settings{&c.curve, 2, 22, 1, 2};
  constexpr int kSteps = 120;
  const long before = gAllocations.load();
  for (auto _ : state) {
    for (int step = 0; step < kSteps; ++step)
      for (int i = 0; i < kCount; ++i) c.motions[i].Step(*c.transforms[i], settings, float(kDt));
    state.PauseTiming();
    c.SetUp();
    state.ResumeTiming();
  }
  state.counters["time_per_step"] = benchmark::Counter(double(state.iterations()) * kSteps * kCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs"] = benchmark::Counter(double(gAllocations.load() - before));
}
BENCHMARK(BM_ShakeStep)->Unit(benchmark::kMillisecond);

void BM_ReferencePoseWrite(benchmark::State& state) {
  Cameras c;
  float angle = 0;
  for (auto _ : state) {
    angle += 0.01f;
    for (int i = 0; i < kCount; ++i) {
      Transform& t = *c.transforms[i];
      t.SetPosition(t.position() + Vector3{0, 0, 0.001f});
      t.SetRotation(Quaternion::FromEuler({angle, angle, angle}));
    }
  }
  state.counters["time_per_write"] =
      benchmark::Counter(double(state.iterations()) * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferencePoseWrite);

}  // namespace

BENCHMARK_MAIN();
