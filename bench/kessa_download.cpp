// Two packages generated deterministically into temporary folders and served by nginx on loopback:
// 300 files of about 200 MB together, and 3,000 files of 10 KB. Each is downloaded into a fresh
// cache by the package manager 30 files at a time with frames at 60 per second (hashed as they
// arrive, verified and moved into the cache on the network side), and the same files are fetched
// by `curl --parallel --parallel-immediate --parallel-max 30`, in one run. Prints for both the
// median time, the CPU time and the context switches of a run, the ratio of the times, and the
// memory: ours is the download's own (the process's peak during the download, player and package
// set-up included, less its resident memory before it), curl's the whole peak of its process.
// Targets: 300 files at most 0.6 of curl's time, 3,000 small files within 1.1 times, the
// download's memory under 64 MB (no file is ever held whole in memory). Our files are flushed to
// the disk before they count as downloaded and curl's are not, so beside them runs the disk's own
// floor: the same number of bytes written to one file and flushed once (as `dd bs=1M
// conv=fdatasync` does), the least of its runs, since the disk's speed varies from run to run with
// what other programs have left it to write. The load average before and after is printed too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KessaBench.h"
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

constexpr int kParallel = 30;
constexpr double kFps = 60;
constexpr size_t kChunk = 64 * 1024;

// One package to download: its file count, total size and whether the sizes vary.
struct FileSet {
  const char* name;
  int files;
  uint64_t totalBytes;
  bool varied;
  double target;  // most our time may be as a share of curl's
};
const FileSet kSets[] = {
    {"300 files, 200 MB", 300, uint64_t{200} << 20, true, 0.6},
    {"3000 files of 10 KB", 3000, uint64_t{3000} * 10240, false, 1.1},
};

// CPU time and context switches of this process's threads, or of one ended child.
struct Usage {
  double cpuSeconds = 0;
  long switches = 0;
  static Usage From(const rusage& u) {
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_nvcsw + u.ru_nivcsw};
  }
  static Usage OfSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return From(u);
  }
  Usage operator-(const Usage& o) const { return {cpuSeconds - o.cpuSeconds, switches - o.switches}; }
};

struct Run {
  double seconds = 0;
  Usage usage;
  double peakMB = 0;  // ours: the download's own; curl: its process's whole peak
};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
double StatusKB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr);
  }
  return 0;
}

// The memory a span of work adds to this process at its peak: freed memory goes back to the system
// first, so the work cannot hide in pages kept from earlier, then the kernel's peak mark is reset to
// the resident memory of now.
class PeakGrowth {
 public:
  PeakGrowth() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    before_ = StatusKB("VmRSS");
  }
  double MB() const { return (StatusKB("VmHWM") - before_) / 1024.0; }

 private:
  double before_ = 0;
};

using kessa_bench::QuietLogger;
using kessa_bench::Remote;

// Varied sizes go from a third to five thirds of the mean; all add up to the set's total.
std::vector<uint64_t> FileSizes(const FileSet& set) {
  std::vector<uint64_t> sizes;
  const uint64_t mean = set.totalBytes / static_cast<uint64_t>(set.files);
  uint64_t sum = 0;
  for (int i = 0; i < set.files; ++i) {
    uint64_t size = set.varied ? mean / 3 + (mean * 4 / 3) * static_cast<uint64_t>((i * 37) % set.files) / static_cast<uint64_t>(set.files) : mean;
    sizes.push_back(size);
    sum += size;
  }
  sizes.back() += set.totalBytes > sum ? set.totalBytes - sum : 0;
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
  const FileSet& set;
  testing_support::TempDir temp;
  fs::path server = temp / "server";
  kessa::Manifest manifest;
  std::unique_ptr<testing_support::NginxServer> nginx;
  std::vector<Run> ours, curl, disk;

  explicit World(const FileSet& s) : set(s) {
    fs::create_directories(server);
    manifest.package = "BenchPackage";
    manifest.version = std::string(1, '1');  // (a literal here trips a false -Wrestrict of g++ 12)
    const auto sizes = FileSizes(set);
    for (int i = 0; i < set.files; ++i) {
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

World& WorldOf(size_t set) {
  static std::vector<std::unique_ptr<World>> worlds(std::size(kSets));
  if (!worlds[set]) worlds[set] = std::make_unique<World>(kSets[set]);
  return *worlds[set];
}

bool RunFrames(engine::Player& player, const std::function<bool()>& done, double fps = 1000) {
  return player.RunUntil(done, fps, 120);
}

// One fresh install: set-up and update (not timed), then the download of every file (timed).
Run OurDownload(World& world) {
  const fs::path data = world.temp / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  const PeakGrowth memory;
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
  const Usage before = Usage::OfSelf();
  const auto start = Clock::now();
  job->Start();
  RunFrames(player, [&] { return job->isDone(); }, kFps);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const Usage used = Usage::OfSelf() - before;
  const bool ok = job->status() == kessa::OpStatus::Succeeded && job->downloadedBytes() == job->totalBytes();
  kessa::Manager::Shutdown();
  if (!ok) std::fprintf(stderr, "our download failed: %s\n", job->error().c_str());
  return {ok ? seconds : -1, used, memory.MB()};
}

Run CurlDownload(World& world) {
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
  std::vector<std::string> args = {"curl", "--silent", "--show-error", "--no-progress-meter", "--fail", "--parallel",
                                   "--parallel-immediate", "--parallel-max", std::to_string(kParallel),
                                   "--config", config.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Started and reaped directly, so its usage is its own: no shell between, no other child counted.
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return {-1, {}};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {-1, {}};
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return {ok ? seconds : -1, Usage::From(usage), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The set's bytes written in 1 MiB blocks to one file and flushed once; the file is removed after.
Run FlushedWrite(World& world) {
  const fs::path path = world.temp / "flushed";
  const std::string block(1 << 20, 'x');
  const Usage before = Usage::OfSelf();
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  for (uint64_t done = 0; ok && done < world.set.totalBytes; done += block.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), world.set.totalBytes - done));
    ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
  }
  ok = ok && ::fdatasync(fd) == 0;
  if (fd >= 0) ::close(fd);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const Usage used = Usage::OfSelf() - before;
  fs::remove(path);
  return {ok ? seconds : -1, used};
}

// Runs one contender per iteration and keeps its runs in the world.
void Measure(benchmark::State& state, size_t set, Run (*contender)(World&), std::vector<Run> World::*runs,
             const char* failure) {
  World& world = WorldOf(set);
  for (auto _ : state) {
    const Run run = contender(world);
    if (run.seconds < 0) return state.SkipWithError(failure);
    (world.*runs).push_back(run);
    state.SetIterationTime(run.seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * world.set.totalBytes));
}

void BM_DiskFlushedWrite(benchmark::State& state, size_t set) {
  Measure(state, set, FlushedWrite, &World::disk, "the flushed write failed");
}

void BM_PackageManagerDownload(benchmark::State& state, size_t set) {
  Measure(state, set, OurDownload, &World::ours, "our download failed");
}

void BM_CurlParallelDownload(benchmark::State& state, size_t set) {
  Measure(state, set, CurlDownload, &World::curl, "curl failed");
}

std::vector<Run> ByTime(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  return runs;
}
Run Median(const std::vector<Run>& runs) { return runs.empty() ? Run{} : ByTime(runs)[runs.size() / 2]; }
Run Least(const std::vector<Run>& runs) { return runs.empty() ? Run{} : ByTime(runs).front(); }
// The runs' memory figures, least first.
std::vector<double> Peaks(const std::vector<Run>& runs) {
  std::vector<double> peaks;
  for (const Run& run : runs) peaks.push_back(run.peakMB);
  std::sort(peaks.begin(), peaks.end());
  return peaks.empty() ? std::vector<double>{0} : peaks;
}

void Report(const World& world) {
  const Run ours = Median(world.ours), curl = Median(world.curl), disk = Least(world.disk);
  std::printf("\n%s, %d at a time from nginx on loopback (median of %zu; ours at %.0f frames per second)\n",
              world.set.name, kParallel, world.ours.size(), kFps);
  const std::vector<double> ourPeaks = Peaks(world.ours), curlPeaks = Peaks(world.curl);
  std::printf("                   time        CPU time   context switches   memory (median, largest)\n");
  std::printf("  package manager: %8.1f ms %8.1f ms %8ld          %6.1f MB %6.1f MB  (the download's own; target < 64 MB) %s\n",
              ours.seconds * 1000, ours.usage.cpuSeconds * 1000, ours.usage.switches, ourPeaks[ourPeaks.size() / 2],
              ourPeaks.back(), ourPeaks.back() < 64 ? "met" : "MISSED");
  std::printf("  curl --parallel: %8.1f ms %8.1f ms %8ld          %6.1f MB %6.1f MB  (its process's peak)\n",
              curl.seconds * 1000, curl.usage.cpuSeconds * 1000, curl.usage.switches, curlPeaks[curlPeaks.size() / 2],
              curlPeaks.back());
  std::printf("  disk floor:      %8.1f ms %8.1f ms %8ld   (least of %zu runs: the set's bytes to one file, one fdatasync)\n",
              disk.seconds * 1000, disk.usage.cpuSeconds * 1000, disk.usage.switches, world.disk.size());
  if (curl.seconds > 0)
    std::printf("  disk floor / curl: %6.2f\n", disk.seconds / curl.seconds);
  if (curl.seconds > 0)
    std::printf("  ratio:           %8.2f   (target <= %.2f) %s\n", ours.seconds / curl.seconds, world.set.target,
                ours.seconds / curl.seconds <= world.set.target ? "met" : "MISSED");
}

// The first three fields of /proc/loadavg (1, 5 and 15 minutes), as uptime prints them.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!testing_support::NginxServer::Available()) {
    std::fprintf(stderr, "nginx is not installed\n");
    return 1;
  }
  const std::string loadBefore = LoadAverage();
  for (size_t set = 0; set < std::size(kSets); ++set) {
    std::string name = "/";
    name += kSets[set].name;
    // Side by side: curl, ours, disk, curl, ours, disk ... so all see the same machine load.
    for (int round = 0; round < 5; ++round) {
      benchmark::RegisterBenchmark(("CurlParallelDownload" + name).c_str(), BM_CurlParallelDownload, set)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("PackageManagerDownload" + name).c_str(), BM_PackageManagerDownload, set)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("DiskFlushedWrite" + name).c_str(), BM_DiskFlushedWrite, set)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (size_t set = 0; set < std::size(kSets); ++set) Report(WorldOf(set));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\nload average:      %s before, %s after\n", loadBefore.c_str(), LoadAverage().c_str());
  std::printf("peak memory:       %8.1f MB (the whole benchmark process, the served files' generation included)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
