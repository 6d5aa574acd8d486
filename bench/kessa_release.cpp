// The package stream's level-change release: LevelStartReleaseUnused over N recorded keys of which
// every fourth is global and the rest were cleared from the main set, beside a plain pass over the
// same keys through a hash set (the floor of any release). The work per key is constant; what still
// grows from 1,000 to 16,000 keys is the cost of cache misses and of freeing, not a scan per key.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Scripts/Oltrave/FileSystem/Kessa/KessaStream.h"

using Vantor::KessaStream;

namespace {

std::string Key(int i) { return "room_fish_" + std::to_string(i) + "_prefab"; }

// A stream with n keys recorded (before the default package exists, so the handles are failed
// ones and nothing is logged per key), every fourth one global, the main set cleared.
std::unique_ptr<KessaStream> StreamWithKeys(int n) {
  auto stream = std::make_unique<KessaStream>(false);
  for (int i = 0; i < n; ++i) {
    stream->LoadAssetSync(Key(i));
    if (i % 4 == 0) stream->AddGlobalAssetKey(Key(i));
  }
  stream->ClearMainAssetKeys();
  return stream;
}

void BM_LevelStartReleaseUnused(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<KessaStream> stream = StreamWithKeys(n);
    state.ResumeTiming();
    stream->LevelStartReleaseUnused();
    benchmark::DoNotOptimize(stream->loadedAssetHandles().size());
    state.PauseTiming();
    stream.reset();
    state.ResumeTiming();
  }
  state.counters["time_per_key"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LevelStartReleaseUnused)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The floor: one hash-set test and one erase per key.
void BM_HashSetPassOverTheSameKeys(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back(Key(i));
  for (auto _ : state) {
    state.PauseTiming();
    std::unordered_set<std::string> loaded(keys.begin(), keys.end());
    state.ResumeTiming();
    for (int i = 0; i < n; ++i)
      if (i % 4 != 0) loaded.erase(keys[size_t(i)]);
    benchmark::DoNotOptimize(loaded.size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashSetPassOverTheSameKeys)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
