// The catalog-backed stream's two costly paths, each beside its reference in the same run:
//   1. a catalog of 10,000 rows (enciphered, about 1 MB) deciphered, parsed and linked, in MB/s of
//      catalog bytes, beside the decipher step alone and a plain copy of the same bytes; target at
//      least 200 MB/s for the load on warm memory; the load on fresh pages (a client's first load
//      of a start) and the load with the release of its catalog are shown too. The allocator runs
//      with the settings the player runs it with (the C library's defaults);
//   2. 300 bundles of about 200 MB together, downloaded from nginx on loopback into a fresh cache by
//      the bundle list downloader with its 10 workers (each file verified by MD5, moved into place
//      and opened), at 60 frames per second and with frames as fast as they come, beside
//      `curl --parallel --parallel-immediate --parallel-max 10` fetching the same files; target
//      within 1.5 times curl.
//      Our files are on the disk when the downloader ends (each flushed before it is moved into
//      place); curl's are only in memory, so the same curl followed by one flush of its files'
//      file system (`sync -f`) is shown too: what curl costs when its files must be kept; and the
//      disk's own floor: the same files written from memory by 10 threads, each file flushed and
//      renamed, no network at all (the least of its runs: the disk's speed varies between runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/Base/RC4Util.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleListDwnloader.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/SceneObject.h"
#include "engine/io/BinaryWriter.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/player/Application.h"
#include "engine/player/Player.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Info = Vantor::AssetBundleFileInfo;
using Catalog = Vantor::AssetBundleCatalogMgr;

// ---- 1. catalog load ----

std::vector<uint8_t> StoredCatalog(int rows) {
  engine::BinaryWriter writer;
  writer.WriteInt32(Catalog::CATALOG_VERSION);
  writer.WriteInt32(rows);
  for (int i = 0; i < rows; ++i) {
    Info row;
    row.index = i;
    row.fileName = "lobby/bundles/ui/window_" + std::to_string(i) + ".assetbundle";
    row.size = 100000 + i;
    row.md5 = Vantor::BaseUtil::CalcFileMd5(std::vector<uint8_t>{uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)});
    row.fileType = static_cast<uint8_t>(i % 18);
    row.enscryptType = static_cast<Info::EscryptType>(i % 2);
    for (int d = 1; d <= i % 4 && d <= i; ++d) row.depAssetIndexList.push_back(i - d);
    if (i > 10 && i % 5 == 0) row.releaseDepAssetIndexList.push_back(i - 10);
    row.Export(writer);
  }
  std::vector<uint8_t> stored = writer.bytes();
  Vantor::RC4Util::Encrypt(stored);
  return stored;
}

const std::vector<uint8_t>& TenThousandRows() {
  static const std::vector<uint8_t> bytes = StoredCatalog(10000);
  return bytes;
}


// The allocator defers merging the small blocks a release frees until the next large request; one
// made here does that part of the release's work while the clock is stopped, not in the next load.
void SettleHeap() {
  void* block = std::malloc(64 << 10);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

// The load alone: each catalog is released with the clock stopped. Warm, the freed memory stays in
// the process for the next load as far as the allocator keeps it; cold, it goes back to the system
// first, so the load touches fresh pages as a client's first load does.
void BM_CatalogLoad(benchmark::State& state, bool cold) {
  const auto& bytes = TenThousandRows();
  size_t rows = 0;
  for (auto _ : state) {
    auto catalog = std::make_unique<Catalog>();
    catalog->LoadCatalogBytes(bytes);
    rows = catalog->infos().size();
    benchmark::DoNotOptimize(rows);
    state.PauseTiming();
    catalog.reset();
    if (cold) {
      malloc_trim(0);
    } else {
      SettleHeap();
    }
    state.ResumeTiming();
  }
  if (rows != 10000) state.SkipWithError("the catalog did not read whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["catalog_bytes"] = static_cast<double>(bytes.size());
}

// The load and the release of the catalog it made.
void BM_CatalogLoadAndRelease(benchmark::State& state) {
  const auto& bytes = TenThousandRows();
  size_t rows = 0;
  for (auto _ : state) {
    Catalog catalog;
    catalog.LoadCatalogBytes(bytes);
    rows = catalog.infos().size();
    benchmark::DoNotOptimize(rows);
  }
  if (rows != 10000) state.SkipWithError("the catalog did not read whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The decipher step alone, the floor under the load.
void BM_CatalogDecipher(benchmark::State& state) {
  const auto& bytes = TenThousandRows();
  for (auto _ : state) {
    std::vector<uint8_t> plain = Catalog::DecryptFileReturnNew(bytes);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_CatalogCopy(benchmark::State& state) {
  const auto& bytes = TenThousandRows();
  for (auto _ : state) {
    std::vector<uint8_t> copy = bytes;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// ---- 2. list download ----

constexpr int kFiles = 300;
constexpr uint64_t kTotalBytes = uint64_t{200} << 20;

struct World {
  testing_support::TempDir temp;
  fs::path server = temp / "server";
  struct File {
    std::string fileName, md5, nameWithMd5;
    int size = 0;
  };
  std::vector<File> files;
  std::unique_ptr<testing_support::NginxServer> nginx;
  std::vector<double> ours60, oursFast, curl, curlKept, disk;

  World() {
    fs::create_directories(server / "asset");
    const uint64_t mean = kTotalBytes / kFiles;
    uint32_t x = 12345;
    for (int i = 0; i < kFiles; ++i) {
      const uint64_t size = mean / 3 + (mean * 4 / 3) * static_cast<uint64_t>((i * 37) % kFiles) / kFiles;
      std::string payload(static_cast<size_t>(size), '\0');
      for (char& c : payload) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
      }
      engine::BundleWriter writer;
      writer.Add("payload", engine::BundleAssetKind::Binary, payload);
      std::vector<uint8_t> bundle = writer.Build();
      Info named;
      named.fileName = "room/bundle_" + std::to_string(i) + ".assetbundle";
      named.md5 = Vantor::BaseUtil::CalcFileMd5(bundle);
      File file{named.fileName, named.md5, named.GetFileNameWithMd5(), static_cast<int>(bundle.size())};
      fs::create_directories((server / "asset" / file.nameWithMd5).parent_path());
      std::ofstream(server / "asset" / file.nameWithMd5, std::ios::binary)
          .write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
      files.push_back(std::move(file));
    }
    nginx = std::make_unique<testing_support::NginxServer>(server);
  }
};

// Built on first use, so a run filtered to the catalog load does not write 200 MB of bundles.
std::unique_ptr<World>& WorldSlot() {
  static std::unique_ptr<World> world;
  return world;
}

World& TheWorld() {
  if (!WorldSlot()) WorldSlot() = std::make_unique<World>();
  return *WorldSlot();
}

double OurDownload(World& world, double fps) {
  const fs::path data = world.temp / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  engine::Application::SetWritableFolder(data);
  engine::Application::SetShippedFolder(world.temp / "shipped");
  engine::BuiltinResources::SetRoot(world.temp / "resources");
  Vantor::FileSystemSetting::GetCDN();  // the first read loads the built-in list, which a set before it would lose
  Vantor::FileSystemSetting::SetCDN(world.nginx->Url("/"));
  engine::Player player(engine::Player::ClockKind::Real);
  auto root = engine::SceneObject::Create("GlobalObject");
  Vantor::FileSystemMgr::Get();
  Catalog catalog;
  for (const auto& file : world.files) {
    auto info = std::make_shared<Info>();
    info->fileName = file.fileName;
    info->md5 = file.md5;
    info->size = file.size;
    info->fileNameWithMd5 = file.nameWithMd5;
    catalog.AddInfo(info);
  }
  auto downloader = std::make_shared<Vantor::AssetBundleListDwnloader>();
  for (const auto& info : catalog.infos()) downloader->AddAbInfo(info.get());
  const auto start = Clock::now();
  downloader->DwnloadStart();
  player.RunUntil([&] { return !downloader->keepWaiting(); }, fps, 120);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  size_t open = 0;
  for (const auto& info : catalog.infos()) open += info->IsOpen() ? 1 : 0;
  downloader->DwnloadStop();
  catalog.UnloadAllAssetBundle();
  engine::DestroyNow(root);
  if (open != world.files.size()) {
    std::fprintf(stderr, "our download failed: %zu of %zu open\n", open, world.files.size());
    return -1;
  }
  return seconds;
}

double CurlDownload(World& world, bool keep) {
  const fs::path out = world.temp / "curl";
  fs::remove_all(out);
  fs::create_directories(out / "room");
  const fs::path config = world.temp / "curl.config";
  {
    std::ofstream list(config);
    for (const auto& file : world.files) {
      list << "url = \"" << world.nginx->Url("/asset/" + file.nameWithMd5) << "\"\n";
      list << "output = \"" << (out / file.nameWithMd5).string() << "\"\n";
    }
  }
  const std::string command =
      "curl --silent --show-error --no-progress-meter --fail --parallel --parallel-immediate --parallel-max 10 "
      "--config '" + config.string() + "'" +
      (keep ? " && sync -f '" + out.string() + "'" : "");
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

// The files written as durably as ours, with nothing to download: each thread takes the next file,
// writes it to a temporary name, flushes it, renames it; the folder is flushed at the end.
double DiskFloor(World& world, const std::vector<std::string>& bodies) {
  const fs::path out = world.temp / "floor";
  fs::remove_all(out);
  fs::create_directories(out);
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto writeSome = [&] {
    for (size_t i = next++; i < bodies.size(); i = next++) {
      const fs::path target = out / world.files[i].md5;
      const fs::path temp = out / ("tmp_" + world.files[i].md5);
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      bool done = fd >= 0 && ::write(fd, bodies[i].data(), bodies[i].size()) == ssize_t(bodies[i].size()) &&
                  engine::files::SyncFileData(fd);
      if (fd >= 0) done = ::close(fd) == 0 && done;
      if (!done || ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    }
  };
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) threads.emplace_back(writeSome);
  for (auto& thread : threads) thread.join();
  if (!engine::files::SyncFolder(out)) ok = false;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return ok ? seconds : -1;
}

void BM_DiskFloor(benchmark::State& state) {
  World& world = TheWorld();
  std::vector<std::string> bodies;
  for (const auto& file : world.files) {
    std::ifstream in(world.server / "asset" / file.nameWithMd5, std::ios::binary);
    bodies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (auto _ : state) {
    const double seconds = DiskFloor(world, bodies);
    if (seconds < 0) return state.SkipWithError("the durable write failed");
    world.disk.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

void BM_ListDownloader(benchmark::State& state, double fps) {
  World& world = TheWorld();
  for (auto _ : state) {
    const double seconds = OurDownload(world, fps);
    if (seconds < 0) return state.SkipWithError("our download failed");
    (fps < 100 ? world.ours60 : world.oursFast).push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

void BM_CurlParallel(benchmark::State& state, bool keep) {
  World& world = TheWorld();
  for (auto _ : state) {
    const double seconds = CurlDownload(world, keep);
    if (seconds < 0) return state.SkipWithError("curl failed");
    (keep ? world.curlKept : world.curl).push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A side filtered out of the run is said so, not shown as a time of 0 that meets the target.
void PrintRatio(const char* label, const std::vector<double>& ours, double curl) {
  if (ours.empty() || curl <= 0) {
    std::printf("  %s  not run\n", label);
    return;
  }
  const double median = Median(ours);
  std::printf("  %s %8.1f ms  ratio %.2f (target <= 1.50) %s\n", label, median * 1000, median / curl,
              median / curl <= 1.5 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  engine::Log::RemoveAllSinks();  // the load's lines would only slow both sides
  // Rates are of wall time: a large catalog is deciphered on a worker thread while it is parsed.
  benchmark::RegisterBenchmark("CatalogLoad/10000 rows", BM_CatalogLoad, false)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CatalogLoadCold/10000 rows", BM_CatalogLoad, true)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CatalogLoadAndRelease/10000 rows", BM_CatalogLoadAndRelease)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CatalogDecipherOnly/10000 rows", BM_CatalogDecipher)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CatalogBytesCopy/10000 rows", BM_CatalogCopy)->UseRealTime()->Unit(benchmark::kMicrosecond);
  const bool nginx = testing_support::NginxServer::Available();
  if (nginx) {
    for (int round = 0; round < 5; ++round) {
      benchmark::RegisterBenchmark("CurlParallel10/300 bundles 200 MB", BM_CurlParallel, false)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("CurlParallel10ThenFlush/300 bundles 200 MB", BM_CurlParallel, true)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("DiskFloorFlushedWrites/300 bundles 200 MB", BM_DiskFloor)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("ListDownloader60fps/300 bundles 200 MB", BM_ListDownloader, 60.0)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("ListDownloaderFreeFrames/300 bundles 200 MB", BM_ListDownloader, 100000.0)
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!nginx) {
    std::fprintf(stderr, "nginx is not installed: the download comparison did not run\n");
    return 0;
  }
  if (!WorldSlot()) return 0;  // the download comparison was filtered out
  const World& world = *WorldSlot();
  const double curl = Median(world.curl);
  std::printf("\n300 bundles, 200 MB, nginx on loopback (median of %zu)\n", world.curl.size());
  std::printf("  curl --parallel, 10 at a time:     %8.1f ms\n", curl * 1000);
  PrintRatio("list downloader, 60 frames/s:     ", world.ours60, curl);
  PrintRatio("list downloader, free frames:     ", world.oursFast, curl);
  const double kept = Median(world.curlKept);
  if (kept > 0 && !world.oursFast.empty()) {
    std::printf("  curl, then a flush of its files:   %8.1f ms  (ours, free frames, %.2f of it)\n", kept * 1000,
                Median(world.oursFast) / kept);
  }
  const double disk = world.disk.empty() ? 0 : *std::min_element(world.disk.begin(), world.disk.end());
  if (disk > 0) {
    std::printf("  its files written and flushed alone: %6.1f ms  (least of %zu; %.2f of curl's download, no network)\n",
                disk * 1000, world.disk.size(), disk / curl);
  }
  return 0;
}
