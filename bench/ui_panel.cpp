// A panel of 1,000 widgets in 50 materials (runs of 20 neighbours share a material, so 50 draw calls):
// the steady late-update pass with nothing changed, and the pass that rebuilds after one depth change.
// The player's whole frame is timed too. References in the same run: sorting 1,000 (depth, order) pairs, and 1,000 virtual calls plus 50
// queue assignments, the floor of each pass.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/player/Player.h"
#include "engine/render/Material.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"

namespace {

constexpr int kWidgets = 1000;
constexpr int kMaterials = 50;

// Built by appending: g++ 12 warns falsely on a literal plus a number's text at -O3.
std::string Name(char prefix, int n) {
  std::string name(1, prefix);
  name += std::to_string(n);
  return name;
}

struct Scene {
  std::unique_ptr<engine::Player> player = std::make_unique<engine::Player>();
  engine::Ref<engine::Panel> panel;
  std::vector<engine::Ref<engine::Widget>> widgets;

  Scene() {
    auto root = engine::SceneObject::Create("UIRoot");
    panel = root->Attach<engine::Panel>();
    auto shader = engine::Shader::Add("Unlit/Transparent Colored");
    std::vector<engine::Ref<engine::Material>> materials;
    for (int m = 0; m < kMaterials; ++m) materials.push_back(engine::Material::Create(shader, Name('m', m)));
    for (int i = 0; i < kWidgets; ++i) {
      auto w = engine::SceneObject::Create(Name('w', i), *root)->Attach<engine::Widget>();
      w->SetDepth(i);
      w->SetMaterial(materials[i / (kWidgets / kMaterials)]);
      widgets.push_back(w);
    }
    player->Step(1.0 / 60);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_PanelSteadyFrame(benchmark::State& state) {
  Scene& s = TheScene();
  engine::Panel::UpdateAll();
  const long before = gAllocations.load();
  for (auto _ : state) engine::Panel::UpdateAll();
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
  state.counters["draw_calls"] = double(s.panel->drawCalls().size());
}
BENCHMARK(BM_PanelSteadyFrame)->Unit(benchmark::kMicrosecond);

// The whole frame of the player on the virtual clock (every phase over the 1,000 widgets and the
// panel), for context: the panel's pass is part of its late update.
void BM_PlayerFrameWithPanel(benchmark::State& state) {
  Scene& s = TheScene();
  s.player->Step(1.0 / 60);
  const long before = gAllocations.load();
  for (auto _ : state) s.player->Step(1.0 / 60);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_PlayerFrameWithPanel)->Unit(benchmark::kMicrosecond);

void BM_PanelRebuildAfterDepthChange(benchmark::State& state) {
  Scene& s = TheScene();
  engine::Widget& moved = *s.widgets[5];
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    moved.SetDepth(flip ? 15 : 5);  // stays inside its run: still 50 draw calls
    engine::Panel::UpdateAll();
  }
  state.counters["draw_calls"] = double(s.panel->drawCalls().size());
}
BENCHMARK(BM_PanelRebuildAfterDepthChange)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSortThousandPairs(benchmark::State& state) {
  std::vector<std::pair<int, unsigned>> pairs(kWidgets);
  std::mt19937 random(7);
  for (auto _ : state) {
    for (unsigned i = 0; i < pairs.size(); ++i) pairs[i] = {int(random() % kWidgets), i};
    std::sort(pairs.begin(), pairs.end());
    benchmark::DoNotOptimize(pairs.data());
  }
}
BENCHMARK(BM_ReferenceSortThousandPairs)->Unit(benchmark::kMicrosecond);

struct Node {
  virtual ~Node() = default;
  virtual void Tick() {}
};
struct Counter final : Node {
  int ticks = 0;
  void Tick() override { ++ticks; }
};

void BM_ReferenceThousandVirtualCalls(benchmark::State& state) {
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < kWidgets; ++i) nodes.push_back(std::make_unique<Counter>());
  std::vector<int> queues(kMaterials);
  for (auto _ : state) {
    for (auto& n : nodes) n->Tick();
    for (int i = 0; i < kMaterials; ++i) queues[i] = 3000 + i;
    benchmark::DoNotOptimize(queues.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceThousandVirtualCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
