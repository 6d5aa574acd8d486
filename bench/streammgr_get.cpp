// The asset facade's cached get against a bare hash-map lookup of the same key, in one run, with the
// allocations a hit makes (there should be none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextAsset.h"
#include "engine/io/BuiltinResources.h"
#include "engine/player/Player.h"
#include "support/TempDir.h"


namespace {

constexpr int kKeys = 2000;
// Key(1000) is "ui_atlas_1000_prefab", 20 characters. Even the shortest key has 17, more than the
// 15 that libstdc++ keeps inside a string, so a copied key would show up there as an allocation.
std::string Key(int i) { return "ui_atlas_" + std::to_string(i) + "_prefab"; }

// The facade with kKeys text assets cached (found through the built-in fallback once each).
struct Facade {
  testing_support::TempDir temp;
  std::unique_ptr<engine::Player> player;
  Vantor::StreamMgr* mgr = nullptr;

  // Key 7 is listed as "ui_atlas_7_prefab|a7|txt|Bundles/b", and its content lies in
  // resources/b/a7.txt.
  Facade() {
    std::string index;
    for (int i = 0; i < kKeys; ++i) {
      index += Key(i) + "|a" + std::to_string(i) + "|txt|Bundles/b\n";
      temp.Write("resources/b/a" + std::to_string(i) + ".txt", "x");
    }
    temp.Write("resources/bundle_assets.txt", index);
    engine::BuiltinResources::SetRoot(temp / "resources");
    player = std::make_unique<engine::Player>();
    engine::SceneObject::Create("GlobalObject");
    mgr = Vantor::StreamMgr::Get();
    mgr->LoadBundleAssets();
    for (int i = 0; i < kKeys; ++i) mgr->TryGetAsset<engine::TextAsset>(Key(i));
  }
};

// Built on the first call and kept, so both benchmarks, and repeated runs of each, share one
// set-up; both call it ahead of their timed loops.
Facade& TheFacade() {
  static Facade facade;
  return facade;
}

void BM_FacadeCachedGet(benchmark::State& state) {
  Facade& f = TheFacade();
  // Built before the counter is read, so the key's own allocation is not charged to the gets.
  const std::string key = Key(kKeys / 2);
  long before = gAllocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(f.mgr->GetAsset<engine::TextAsset>(key));
  state.counters["allocs_per_get"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_FacadeCachedGet);

void BM_BareMapLookup(benchmark::State& state) {
  // The transparent hash and std::equal_to<> together let find take a string_view without building
  // a std::string for the probe.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  std::unordered_map<std::string, engine::Ref<engine::Asset>, Hash, std::equal_to<>> map;
  Facade& f = TheFacade();
  for (int i = 0; i < kKeys; ++i) map.emplace(Key(i), f.mgr->TryGetAsset<engine::TextAsset>(Key(i)));
  const std::string key = Key(kKeys / 2);
  for (auto _ : state) {
    auto it = map.find(std::string_view(key));
    // Key 1000 was inserted above, so the iterator is dereferenced with no test for end.
    benchmark::DoNotOptimize(it->second.get());
  }
}
BENCHMARK(BM_BareMapLookup);

}  // namespace

BENCHMARK_MAIN();
