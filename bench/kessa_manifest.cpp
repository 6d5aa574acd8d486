// A manifest of 10,000 entries (10,000 bundles, one asset each, tags and dependencies): its parse
// against the JSON library's own parse of the same text (apart, each with the teardown of what it
// built; and interleaved in one loop, with and without the teardown, timed alike) and
// the library's bare reading of it without a tree, a lookup by asset location, bundle name
// and tag against a bare hash-map lookup, and a package's update to it from nginx on loopback at
// 60 frames per second, timed by its longest frame, in one run. Targets: parse within 1.3 times the
// JSON library's, a lookup by location under 100 ns, no frame of the update over 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unordered_map>

#include "KessaBench.h"
#include "engine/kessa/Manager.h"
#include "engine/kessa/Manifest.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/player/Application.h"
#include "engine/player/Player.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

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

// The library reading the text without building anything: the floor of any reader on its parser.
void BM_JsonLibraryAccept(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::accept(Json()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Json().size()));
}

// Both parses back to back in every iteration, so a load that changes during the run weighs on
// both alike. Each result is destroyed after both parses, on its own clock, so both are timed the
// same way: the parse alone ("ratio") and the parse with the teardown of what it built
// ("ratio_with_teardown"); each ratio is the manifest's time over the library's.
void BM_ManifestParseOverLibrary(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration library{}, manifest{}, libraryTeardown{}, manifestTeardown{};
  for (auto _ : state) {
    const auto start = Clock::now();
    auto tree = nlohmann::json::parse(Json());
    const auto middle = Clock::now();
    auto parsed = kessa::Manifest::Parse(Json());
    const auto end = Clock::now();
    if (!parsed) return state.SkipWithError("the manifest was refused");
    benchmark::DoNotOptimize(tree);
    benchmark::DoNotOptimize(parsed);
    tree = nullptr;
    const auto treeGone = Clock::now();
    parsed.reset();
    const auto manifestGone = Clock::now();
    library += middle - start;
    manifest += end - middle;
    libraryTeardown += treeGone - end;
    manifestTeardown += manifestGone - treeGone;
  }
  auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / state.iterations(); };
  state.counters["library_ms"] = ms(library);
  state.counters["manifest_ms"] = ms(manifest);
  state.counters["ratio"] = ms(manifest) / ms(library);
  state.counters["library_with_teardown_ms"] = ms(library + libraryTeardown);
  state.counters["manifest_with_teardown_ms"] = ms(manifest + manifestTeardown);
  state.counters["ratio_with_teardown"] = ms(manifest + manifestTeardown) / ms(library + libraryTeardown);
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

// The manifest's three files on nginx.
struct Server {
  testing_support::TempDir temp;
  std::unique_ptr<testing_support::NginxServer> nginx;
  Server() {
    const std::filesystem::path root = temp / "server";
    std::filesystem::create_directories(root);
    auto put = [&](const std::string& name, const std::string& text) { std::ofstream(root / name, std::ios::binary) << text; };
    put(*kessa::ManifestFiles::ManifestFileName("DefaultPackage", "1"), Json());
    put(*kessa::ManifestFiles::HashFileName("DefaultPackage", "1"), kessa::ManifestFiles::HashText(Json()));
    nginx = std::make_unique<testing_support::NginxServer>(root);
  }
};

// One update of a fresh package to the manifest, frames capped at 60 per second; the time of the
// longest frame is the iteration's time.
void BM_UpdateLongestFrame(benchmark::State& state) {
  static Server server;
  using Clock = std::chrono::steady_clock;
  double longestOfAll = 0;
  for (auto _ : state) {
    const std::filesystem::path data = server.temp / "data";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    engine::Application::SetWritableFolder(data);
    engine::Application::SetShippedFolder(server.temp / "shipped");
    engine::Player player(engine::Player::ClockKind::Real);
    kessa::Manager::Setup(std::make_shared<kessa_bench::QuietLogger>());
    auto package = kessa::Manager::AddPackage("DefaultPackage");
    kessa::SetupOptions options;
    options.remote = std::make_shared<kessa_bench::Remote>(server.nginx->Url(""));
    auto setup = package->Setup(options);
    player.RunUntil([&] { return setup->isDone(); }, 60, 10);
    auto update = package->ActivateVersion("1", 60);
    double longest = 0;
    for (int frame = 0; !update->isDone() && frame < 600; ++frame) {
      const auto start = Clock::now();
      player.Frame();
      const double spent = std::chrono::duration<double>(Clock::now() - start).count();
      longest = std::max(longest, spent);
      if (spent < 1.0 / 60) std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60 - spent));
    }
    const bool ok = update->status() == kessa::OpStatus::Succeeded && package->manifest() &&
                    package->manifest()->assets.size() == static_cast<size_t>(kEntries);
    kessa::Manager::Shutdown();
    if (!ok) return state.SkipWithError("the update failed");
    state.SetIterationTime(longest);
    longestOfAll = std::max(longestOfAll, longest);
  }
  state.counters["longest_ms"] = longestOfAll * 1000;
}

BENCHMARK(BM_JsonLibraryParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManifestParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLibraryAccept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManifestParseOverLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAssetByLocation);
BENCHMARK(BM_FindBundleByName);
BENCHMARK(BM_BundlesWithOneTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHashLookup);
BENCHMARK(BM_UpdateLongestFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
