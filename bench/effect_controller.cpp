// The effect controllers' per-frame work with nothing changed: 100 effect roots of 10 renderers each
// under one panel. Reported beside a whole frame of the same scene (panel update of its draw calls
// included) and with the allocations per frame (there should be none).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "AllocationCounter.h"

#include <memory>
#include <string>
#include <vector>

#include "effects/ui/UIEffectController.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/player/Application.h"
#include "engine/player/Player.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Panel.h"
#include "support/TempDir.h"

namespace {

constexpr int kRoots = 100;
constexpr int kRenderersPerRoot = 10;

// Calls a component's frame handler from outside, as the frame loop does.
struct FrameHandler : engine::Component {
  static auto Update() { return &FrameHandler::OnUpdate; }
};

struct Scene {
  testing_support::TempDir temp;
  std::unique_ptr<engine::Player> player;
  std::vector<engine::Ref<Common::UITool::UIEffectController>> controllers;

  Scene() {
    engine::Application::SetWritableFolder(temp / "data");
    player = std::make_unique<engine::Player>(engine::Player::ClockKind::Virtual);
    auto shader = engine::Shader::Add("Bench/Effect");
    auto ui = engine::SceneObject::Create("UI Root");
    ui->Attach<engine::Panel>();
    for (int i = 0; i < kRoots; ++i) {
      auto root = engine::SceneObject::Create(fmt::format("effect{}", i), *ui);
      for (int k = 0; k < kRenderersPerRoot; ++k) {
        auto obj = engine::SceneObject::Create(fmt::format("r{}", k), *root);
        auto m = engine::Material::Create(shader, fmt::format("m{}_{}", i, k));
        m->SetRenderQueue(3000 + 10 * (k % 3));
        obj->Attach<engine::MeshRenderer>()->SetSlotMaterial(m);
      }
      auto c = root->Attach<Common::UITool::UIEffectController>();
      c->Depth = i * 3;
      c->EnableStencilTest = true;
      controllers.push_back(c);
    }
    for (int f = 0; f < 3; ++f) player->Step(1.0 / 60);  // initialised, batched, mirrored
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_ControllersSteadyFrame(benchmark::State& state) {
  Scene& s = TheScene();
  const auto update = FrameHandler::Update();
  const long before = gAllocations.load();
  for (auto _ : state)
    for (auto& c : s.controllers) (c.get()->*update)();
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_ControllersSteadyFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeSteadyFrame(benchmark::State& state) {
  Scene& s = TheScene();
  const long before = gAllocations.load();
  for (auto _ : state) s.player->Step(1.0 / 60);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_WholeSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
