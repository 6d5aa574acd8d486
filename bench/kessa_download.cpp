// One package of 300 files, about 200 MB, generated deterministically into a temporary folder and
// served by nginx on loopback, downloaded into a fresh cache by the package manager 30 files at a
// time (hashed as they arrive, verified, moved into the cache), and the same files fetched by
// `curl --parallel --parallel-max 30`, in one run. Prints both times, their ratio and the peak
// memory of this process (curl runs in a child of its own). Targets: ratio at most 1.10, peak
// memory under 64 MB (no file is ever held whole in memory).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/Manager.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/player/Application.h"
#include "engine/player/Player.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 300;
constexpr int kParallel = 30;
constexpr uint64_t kTotalBytes = uint64_t{200} << 20;
constexpr size_t kChunk = 64 * 1024;

class QuietLogger final : public kessa::Logger {
 public:
  void Log(std::string_view) override {}
  void Warning(std::string_view m) override { std::fprintf(stderr, "warning: %.*s\n", int(m.size()), m.data()); }
  void Error(std::string_view m) override { std::fprintf(stderr, "error: %.*s\n", int(m.size()), m.data()); }
  void Exception(const std::exception& e) override { std::fprintf(stderr, "exception: %s\n", e.what()); }
};

class Remote final : public kessa::RemoteAddressProvider {
 public:
  explicit Remote(std::string base) : base_(std::move(base)) {}
  std::string GetRemoteMainURL(const std::string& f) override { return base_ + "/" + f; }
  std::string GetRemoteFallbackURL(const std::string& f) override { return base_ + "/" + f; }

 private:
  std::string base_;
};

// The sizes vary from file to file (a third to five thirds of the mean) and add up to kTotalBytes.
std::vector<uint64_t> FileSizes() {
  std::vector<uint64_t> sizes;
  const uint64_t mean = kTotalBytes / kFiles;
  uint64_t sum = 0;
  for (int i = 0; i < kFiles; ++i) {
    uint64_t size = mean / 3 + (mean * 4 / 3) * static_cast<uint64_t>((i * 37) % kFiles) / kFiles;
    sizes.push_back(size);
    sum += size;
  }
  sizes.back() += kTotalBytes > sum ? kTotalBytes - sum : 0;
  return sizes;
}

// Writes one file of pseudo-random bytes in pieces and answers its SHA-256.
std::string WriteFile(const fs::path& path, uint64_t size, uint32_t seed) {
  std::ofstream out(path, std::ios::binary);
  kessa::ManifestDigest digest;
  std::string chunk(kChunk, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (uint64_t done = 0; done < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, size - done));
    for (size_t i = 0; i < n; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      chunk[i] = static_cast<char>(x);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    digest.Update(std::string_view(chunk.data(), n));
    done += n;
  }
  return digest.FinishHex();
}

struct World {
  testing_support::TempDir temp;
  fs::path server = temp / "server";
  kessa::Manifest manifest;
  std::unique_ptr<testing_support::NginxServer> nginx;
  std::vector<double> oursSeconds, curlSeconds;

  World() {
    fs::create_directories(server);
    manifest.package = "BenchPackage";
    manifest.version = "1";
    const auto sizes = FileSizes();
    for (int i = 0; i < kFiles; ++i) {
      kessa::ManifestBundle bundle;
      bundle.name = "file_" + std::to_string(i);
      bundle.size = sizes[i];
      bundle.raw = true;
      bundle.extension = "rawfile";
      const fs::path scratch = server / "scratch";
      bundle.sha256 = WriteFile(scratch, bundle.size, static_cast<uint32_t>(i + 1));
      fs::rename(scratch, server / bundle.sha256);
      manifest.assets.push_back({bundle.name, manifest.bundles.size(), kessa::AssetType::Raw});
      manifest.bundles.push_back(std::move(bundle));
    }
    const std::string json = manifest.ToJson();
    Put(*kessa::ManifestFiles::ManifestFileName("BenchPackage", "1"), json);
    Put(*kessa::ManifestFiles::HashFileName("BenchPackage", "1"), kessa::ManifestFiles::HashText(json));
    Put(*kessa::ManifestFiles::VersionFileName("BenchPackage"), "1");
    nginx = std::make_unique<testing_support::NginxServer>(server);
  }

  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(server / name, std::ios::binary) << text;
  }
};

World& TheWorld() {
  static World world;
  return world;
}

bool RunFrames(engine::Player& player, const std::function<bool()>& done) {
  return player.RunUntil(done, 1000, 120);
}

// One fresh install: set-up and update (not timed), then the download of every file (timed).
double OurDownload(World& world) {
  const fs::path data = world.temp / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  engine::Application::SetWritableFolder(data);
  engine::Application::SetShippedFolder(world.temp / "shipped");
  engine::Player player(engine::Player::ClockKind::Real);
  kessa::Manager::Setup(std::make_shared<QuietLogger>());
  auto package = kessa::Manager::AddPackage("BenchPackage");
  kessa::SetupOptions options;
  options.remote = std::make_shared<Remote>(world.nginx->Url(""));
  auto setup = package->Setup(options);
  RunFrames(player, [&] { return setup->isDone(); });
  auto update = package->ActivateVersion("1", 60);
  RunFrames(player, [&] { return update->isDone(); });
  auto job = package->DownloadMissing(kParallel, 0, 60);
  const auto start = Clock::now();
  job->Start();
  RunFrames(player, [&] { return job->isDone(); });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const bool ok = job->status() == kessa::OpStatus::Succeeded && job->downloadedBytes() == job->totalBytes();
  kessa::Manager::Shutdown();
  if (!ok) std::fprintf(stderr, "our download failed: %s\n", job->error().c_str());
  return ok ? seconds : -1;
}

double CurlDownload(World& world) {
  const fs::path out = world.temp / "curl";
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path config = world.temp / "curl.config";
  {
    std::ofstream list(config);
    for (const auto& bundle : world.manifest.bundles) {
      list << "url = \"" << world.nginx->Url("/" + bundle.sha256) << "\"\n";
      list << "output = \"" << (out / bundle.sha256).string() << "\"\n";
    }
  }
  const std::string command = "curl --silent --show-error --no-progress-meter --fail --parallel --parallel-max " +
                              std::to_string(kParallel) + " --config '" + config.string() + "'";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

void BM_PackageManagerDownload(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    const double seconds = OurDownload(world);
    if (seconds < 0) return state.SkipWithError("our download failed");
    world.oursSeconds.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

void BM_CurlParallelDownload(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    const double seconds = CurlDownload(world);
    if (seconds < 0) return state.SkipWithError("curl failed");
    world.curlSeconds.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

BENCHMARK(BM_CurlParallelDownload)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageManagerDownload)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!testing_support::NginxServer::Available()) {
    std::fprintf(stderr, "nginx is not installed\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  World& world = TheWorld();
  const double ours = Median(world.oursSeconds), curl = Median(world.curlSeconds);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::printf("\n%d files, %.0f MB, %d at a time from nginx on loopback (medians)\n", kFiles,
              static_cast<double>(kTotalBytes) / (1 << 20), kParallel);
  std::printf("  package manager: %8.1f ms\n", ours * 1000);
  std::printf("  curl --parallel: %8.1f ms\n", curl * 1000);
  if (curl > 0) std::printf("  ratio:           %8.2f   (target <= 1.10)\n", ours / curl);
  std::printf("  peak memory:     %8.1f MB (target < 64 MB)\n", peakMb);
  return 0;
}
