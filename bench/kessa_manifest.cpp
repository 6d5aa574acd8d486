// A manifest of 10,000 entries (10,000 bundles, one asset each, tags and dependencies): its parse
// against the JSON library's own parse of the same text, and a lookup by asset location, bundle name
// and tag against a bare hash-map lookup, in one run. Targets: parse within 1.3 times the JSON
// library's, a lookup by location under 100 ns.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "engine/kessa/Manifest.h"
#include "engine/kessa/ManifestDigest.h"

namespace {

constexpr int kEntries = 10000;

std::string Location(int i) { return "ui_panel_" + std::to_string(i) + "_prefab"; }

kessa::Manifest MakeManifest() {
  kessa::Manifest manifest;
  manifest.package = "DefaultPackage";
  manifest.version = std::string(1, '1');
  for (int i = 0; i < kEntries; ++i) {
    kessa::ManifestBundle bundle;
    bundle.name = "bundle_" + std::to_string(i);
    bundle.size = 1000 + static_cast<uint64_t>(i);
    bundle.sha256 = kessa::ManifestDigest::Sha256Hex(bundle.name);
    bundle.tags = {"tag" + std::to_string(i % 20), "all"};
    if (i > 0) bundle.dependencies.push_back(static_cast<size_t>(i / 2));
    if (i > 2) bundle.dependencies.push_back(static_cast<size_t>(i - 1));
    bundle.extension = "bundle";
    manifest.bundles.push_back(std::move(bundle));
    manifest.assets.push_back({Location(i), static_cast<size_t>(i), kessa::AssetType::Template});
  }
  return manifest;
}

const std::string& Json() {
  static const std::string json = MakeManifest().ToJson();
  return json;
}

const kessa::Manifest& Parsed() {
  static const kessa::Manifest manifest = *kessa::Manifest::Parse(Json());
  return manifest;
}

void BM_JsonLibraryParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(Json()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Json().size()));
}

void BM_ManifestParse(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto manifest = kessa::Manifest::Parse(Json(), &error);
    if (!manifest) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Json().size()));
}

void BM_FindAssetByLocation(benchmark::State& state) {
  const kessa::Manifest& manifest = Parsed();
  std::vector<std::string> keys;
  for (int i = 0; i < 1024; ++i) keys.push_back(Location((i * 7919) % kEntries));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(manifest.FindAsset(keys[i++ & 1023]));
}

void BM_FindBundleByName(benchmark::State& state) {
  const kessa::Manifest& manifest = Parsed();
  std::vector<std::string> keys;
  for (int i = 0; i < 1024; ++i) keys.push_back("bundle_" + std::to_string((i * 7919) % kEntries));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(manifest.FindBundle(keys[i++ & 1023]));
}

void BM_BundlesWithOneTag(benchmark::State& state) {
  const kessa::Manifest& manifest = Parsed();
  const std::vector<std::string> tags{"tag7"};
  for (auto _ : state) benchmark::DoNotOptimize(manifest.BundlesWithTags(tags));
}

void BM_BareHashLookup(benchmark::State& state) {
  std::unordered_map<std::string, size_t> map;
  for (int i = 0; i < kEntries; ++i) map.emplace(Location(i), static_cast<size_t>(i));
  std::vector<std::string> keys;
  for (int i = 0; i < 1024; ++i) keys.push_back(Location((i * 7919) % kEntries));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(keys[i++ & 1023]));
}

BENCHMARK(BM_JsonLibraryParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManifestParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAssetByLocation);
BENCHMARK(BM_FindBundleByName);
BENCHMARK(BM_BundlesWithOneTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHashLookup);

}  // namespace

BENCHMARK_MAIN();
