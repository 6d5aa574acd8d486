// Downloads under faults from our fault server: a corrupted file is retried and never lands in the
// cache, a download cut half-way resumes with a Range request from where it stopped (files from
// the threshold up), a server that stops answering fails after the time-out and the retries, and
// every failed or cancelled download leaves no temporary file behind but the partial one kept for
// a resume.
#include <gtest/gtest.h>

#include "DownloadTest.h"
#include "engine/io/Files.h"
#include "engine/kessa/DownloadClients.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/player/Time.h"

namespace {

using kessa::AssetType;
using kessa::OpStatus;
using kessa_test::DownloadTest;
using kessa_test::Pattern;
using testing_support::Fault;

class FaultsTest : public DownloadTest {
 protected:
  FaultsTest() {
    small = content.AddBundle("small", {{"small_bin", AssetType::Binary, Pattern(20000, 1)}});
    large = content.AddBundle("large", {{"large_bin", AssetType::Binary, Pattern(400000, 2)}});
    content.WriteServer(server);
    StartFaultServer();
  }

  std::vector<std::string> RangesOf(size_t bundle) const {
    std::vector<std::string> ranges;
    for (auto& r : faults.Requests())
      if (r.target == ServerPath(bundle)) ranges.push_back(r.range);
    return ranges;
  }

  bool Cached(size_t bundle) const {
    return kessa::ManifestDigest::FileSha256Hex(CachedFile(content, bundle)) == content.manifest.bundles[bundle].sha256;
  }

  size_t small, large;
};

TEST_F(FaultsTest, ACorruptedDownloadIsRetriedAndNeverLandsInTheCache) {
  auto package = Bring("DefaultPackage", Options());
  Fault corrupt;
  corrupt.corruptAt = 1234;
  corrupt.times = 1;
  faults.SetFault(ServerPath(small), corrupt);
  auto job = package->DownloadMissing(2, 1, 10);
  Run(*job);
  EXPECT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  EXPECT_EQ(faults.CountRequests(ServerPath(small)), 2u) << "the corrupted attempt counts as failed";
  EXPECT_TRUE(Cached(small));
  const std::string size = std::to_string(content.BytesOf(small).size());
  EXPECT_TRUE(logger->Has('W', "attempt 1 failed: the file arrived with " + size + " bytes and SHA-256")) << logger->Dump();

  // Corrupted every time: the retries run out and nothing lands.
  kessa::Manager::RemovePackage("DefaultPackage");
  std::filesystem::remove_all(CacheRoot("DefaultPackage") / "files");
  corrupt.times = -1;
  faults.SetFault(ServerPath(small), corrupt);
  package = Bring("DefaultPackage", Options());
  auto failing = package->DownloadMissing(1, 2, 10);
  bool outcome = true;
  failing->AddCompletion([&](bool ok) { outcome = ok; });
  Run(*failing);
  EXPECT_EQ(failing->status(), OpStatus::Failed);
  EXPECT_FALSE(outcome);
  EXPECT_NE(failing->error().find("failed after 3 attempts"), std::string::npos) << failing->error();
  EXPECT_FALSE(std::filesystem::exists(CachedFile(content, small)));
  EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(FaultsTest, ADownloadCutHalfWayResumesWithARangeFromTheThresholdUp) {
  auto package = Bring("DefaultPackage", Options(100000));  // large resumes, small does not
  Fault cut;
  cut.truncateAt = 150000;
  cut.times = 1;
  faults.SetFault(ServerPath(large), cut);
  Fault cutSmall;
  cutSmall.truncateAt = 5000;
  cutSmall.times = 1;
  faults.SetFault(ServerPath(small), cutSmall);
  auto job = package->DownloadMissing(2, 1, 10);
  Run(*job);
  ASSERT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  EXPECT_EQ(RangesOf(large), (std::vector<std::string>{"", "bytes=150000-"}));
  EXPECT_EQ(RangesOf(small), (std::vector<std::string>{"", ""})) << "below the threshold a file starts over";
  EXPECT_TRUE(Cached(large));
  EXPECT_TRUE(Cached(small));
  EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(FaultsTest, AProcessKilledMidDownloadLeavesNoBrokenFileAndTheNextStartResumes) {
  auto package = Bring("DefaultPackage", Options(100000));
  Fault stall;
  stall.stallAt = 200000;
  stall.times = 1;
  faults.SetFault(ServerPath(large), stall);
  auto job = package->DownloadMissing(2, 1, 30);
  job->Start();
  const auto partial = CacheRoot("DefaultPackage") / "temp" / (content.CacheName(large) + ".part");
  ASSERT_TRUE(RunUntil([&] { return engine::files::FileSize(partial).value_or(0) == 200000; }));
  // The process dies: no orderly end of the download, only what is on disk stays.
  kessa::Manager::Shutdown();
  job.reset();
  EXPECT_FALSE(std::filesystem::exists(CachedFile(content, large))) << "nothing half-written in the cache";
  EXPECT_EQ(*engine::files::ReadText(CacheRoot("DefaultPackage") / "active.version"), "1.0.0");

  kessa::Manager::Setup(logger);
  auto again = Bring("DefaultPackage", Options(100000));
  EXPECT_EQ(again->activeVersion(), "1.0.0");
  auto resumed = again->DownloadMissing(2, 1, 10);
  Run(*resumed);
  ASSERT_EQ(resumed->status(), OpStatus::Succeeded) << resumed->error();
  EXPECT_EQ(RangesOf(large).back(), "bytes=200000-");
  EXPECT_TRUE(Cached(large));
}

// A process that exits while a download runs, without shutting the manager down: the manager's
// state has no teardown at exit, so nothing reaches the game's logger (by then freed) or a
// download client. The address sanitizer's build turns such a read into exit code 1.
TEST_F(FaultsTest, AProcessThatExitsMidDownloadRunsNoTeardownOfTheManagers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no threads lost to a fork
  auto package = Bring("DefaultPackage", Options());
  faults.SetFault(ServerPath(large), Fault::StallAt(1000));
  auto job = package->DownloadMissing(2, 1, 30);
  EXPECT_EXIT(
      {
        job->Start();
        RunUntil([&] { return faults.CountRequests(ServerPath(large)) == 1; });
        const int code = job->isDone() ? 2 : 0;
        // The manager's copies are the last ones, as in the player.
        logger.reset();
        job.reset();
        package.reset();
        std::exit(code);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(FaultsTest, AResumeAnsweredFromTheWrongPlaceStartsTheFileOverOnTheRetry) {
  auto package = Bring("DefaultPackage", Options(100000));
  const auto partial = CacheRoot("DefaultPackage") / "temp" / (content.CacheName(large) + ".part");
  std::filesystem::create_directories(partial.parent_path());
  engine::files::WriteAtomic(partial, content.BytesOf(large).substr(0, 50000));
  Fault misplaced;
  misplaced.rangeFrom = 100;  // every resume is answered from byte 100
  faults.SetFault(ServerPath(large), misplaced);
  auto job = package->DownloadMissing(2, 2, 10);
  Run(*job);
  ASSERT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  EXPECT_EQ(RangesOf(large), (std::vector<std::string>{"bytes=50000-", ""}));
  EXPECT_TRUE(logger->Has('W', "attempt 1 failed: the server resumed at an unexpected place")) << logger->Dump();
  EXPECT_TRUE(Cached(large));
  EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(FaultsTest, AServerThatStopsAnsweringFailsAfterTheTimeOutAndTheRetries) {
  auto package = Bring("DefaultPackage", Options());
  Fault stall;
  stall.stallAt = 1000;
  faults.SetFault(ServerPath(small), stall);
  auto job = package->DownloadMissing(2, 1, 1);
  std::vector<bool> outcomes;
  job->AddCompletion([&](bool ok) { outcomes.push_back(ok); });
  const auto started = std::chrono::steady_clock::now();
  Run(*job);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(job->status(), OpStatus::Failed);
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  EXPECT_EQ(faults.CountRequests(ServerPath(small)), 2u) << "one attempt and one retry";
  EXPECT_NE(job->error().find("failed after 2 attempts"), std::string::npos) << job->error();
  EXPECT_GE(took, std::chrono::milliseconds(1900)) << "each attempt waits out its second without a byte";
  EXPECT_FALSE(std::filesystem::exists(CachedFile(content, small)));
  EXPECT_EQ(TempFileCount(), 0u);
}

// A server that keeps sending a few hundred bytes a second never stalls, yet would hold the
// download for ever: below the minimum average speed the attempt times out and is retried.
TEST_F(FaultsTest, ATrickleBelowTheMinimumSpeedTimesOutAndIsRetried) {
  auto options = Options();
  options.minBytesPerSecond = 1024;
  options.minSpeedSeconds = 1;
  auto package = Bring("DefaultPackage", options);
  Fault trickle;
  trickle.trickleMs = 3;  // about 330 bytes a second
  faults.SetFault(ServerPath(small), trickle);
  auto job = package->DownloadMissing(2, 1, 10);
  const auto started = std::chrono::steady_clock::now();
  Run(*job);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(job->status(), OpStatus::Failed);
  EXPECT_EQ(faults.CountRequests(ServerPath(small)), 2u) << "one attempt and one retry";
  EXPECT_NE(job->error().find("failed after 2 attempts"), std::string::npos) << job->error();
  EXPECT_NE(job->error().find("too slow"), std::string::npos) << job->error();
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_FALSE(std::filesystem::exists(CachedFile(content, small)));
}

// A file the server always serves wrong is tried again after a pause on the engine's clock: 1 s,
// doubling up to 30 s; the first try at once, the count of tries as asked.
TEST_F(FaultsTest, EachRetryOfAFileWaitsDoublingFromOneSecondToThirty) {
  auto package = Bring("DefaultPackage", Options());
  Fault corrupt;
  corrupt.corruptAt = 10;
  faults.SetFault(ServerPath(small), corrupt);
  auto inFlight = [] {
    size_t n = 0;
    for (int i = 0; i < kessa::DownloadClients::kCount; ++i) n += kessa::DownloadClients::At(i).ActiveCount();
    return n;
  };
  auto job = package->DownloadLocations({"small_bin"}, 2, 6, 10);
  ASSERT_EQ(job->totalCount(), 1u);
  job->Start();
  EXPECT_EQ(inFlight(), 1u) << "the first try goes at once";
  std::vector<double> pauses;
  while (!job->isDone() && pauses.size() < 10) {
    for (int i = 0; i < kessa::DownloadClients::kCount; ++i)
      ASSERT_TRUE(kessa::DownloadClients::At(i).WaitUntilIdle(std::chrono::seconds(10)));
    Step(0.25);  // takes the failed try
    if (job->isDone()) break;
    ASSERT_EQ(inFlight(), 0u) << "the next try waits";
    const double failedAt = engine::Time::realtimeSinceStartup();
    while (inFlight() == 0 && engine::Time::realtimeSinceStartup() - failedAt < 100) Step(0.25);
    pauses.push_back(engine::Time::realtimeSinceStartup() - failedAt);
  }
  // Measured in frames of 0.25 s: each pause ends in the first frame at or after its time.
  const std::vector<double> expected = {1, 2, 4, 8, 16, 30};
  ASSERT_EQ(pauses.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_GE(pauses[i], expected[i] - 1e-9) << "pause " << i;
    EXPECT_LT(pauses[i], expected[i] + 0.25) << "pause " << i;
  }
  EXPECT_EQ(job->status(), OpStatus::Failed);
  EXPECT_EQ(faults.CountRequests(ServerPath(small)), 7u);
  EXPECT_NE(job->error().find("failed after 7 attempts"), std::string::npos) << job->error();
}

// A body longer than the listed size ends its request once it passes that size, whatever the server
// goes on sending, and leaves nothing to resume from.
TEST_F(FaultsTest, ABodyLongerThanListedEndsItsRequestOnceItPassesTheSize) {
  const std::string listed = content.BytesOf(small);
  faults.AddFile(ServerPath(small), listed + std::string(16 << 20, 'x'));
  for (const uint64_t threshold : {uint64_t{1} << 40, uint64_t{1000}}) {
    SCOPED_TRACE(threshold);
    kessa::Manager::RemovePackage("DefaultPackage");
    auto package = Bring("DefaultPackage", Options(threshold));
    const uint64_t before = engine::net::HttpRequest::ReceivedBytesOfAllRequests();
    auto job = package->DownloadLocations({"small_bin"}, 1, 0, 10);
    Run(*job);
    EXPECT_EQ(job->status(), OpStatus::Failed);
    EXPECT_NE(job->error().find("the body is longer than the listed " + std::to_string(listed.size()) + " bytes"),
              std::string::npos)
        << job->error();
    EXPECT_LT(engine::net::HttpRequest::ReceivedBytesOfAllRequests() - before, listed.size() + (1u << 20));
    EXPECT_FALSE(std::filesystem::exists(CachedFile(content, small)));
    const auto partial = CacheRoot("DefaultPackage") / "temp" / (content.CacheName(small) + ".part");
    EXPECT_EQ(engine::files::FileSize(partial).value_or(0), 0u);
  }
}

TEST_F(FaultsTest, WithoutASavedManifestItsDigestAndItAreAskedForAtOnce) {
  auto package = SetUpPackage("DefaultPackage", Options());
  faults.ClearLog();
  auto update = package->ActivateVersion("1.0.0", 10);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (faults.Requests().size() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::set<std::string> asked;
  for (auto& r : faults.Requests()) asked.insert(r.target.substr(r.target.rfind('.')));
  EXPECT_EQ(asked, (std::set<std::string>{".hash", ".json"})) << "no frame ran in between";
  ASSERT_TRUE(RunUntil([&] { return update->isDone(); }));
  EXPECT_EQ(update->status(), OpStatus::Succeeded) << update->error();
}

// Both answers are in before the frame: the frame that takes the digest also takes the manifest and
// hands it to the worker, which saves it and the active version without another frame.
TEST_F(FaultsTest, AManifestThatArrivedWithItsDigestIsTakenInTheSameFrame) {
  auto package = SetUpPackage("DefaultPackage", Options());
  auto update = package->ActivateVersion("1.0.0", 10);
  ASSERT_TRUE(engine::net::HttpClient::Shared().WaitUntilIdle(std::chrono::seconds(5)));
  Step();
  const auto active = CacheRoot("DefaultPackage") / "active.version";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (engine::files::ReadText(active) != "1.0.0" && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(engine::files::ReadText(active), "1.0.0") << "the worker did not get the manifest in that frame";
  ASSERT_TRUE(RunUntil([&] { return update->isDone(); }));
  EXPECT_EQ(update->status(), OpStatus::Succeeded) << update->error();
  EXPECT_EQ(package->activeVersion(), "1.0.0");
}

TEST_F(FaultsTest, ErrorAnswersMoveToTheFallbackAddress) {
  testing_support::FaultServer fallback;
  fallback.ServeFolder(server);
  fallback.Start();
  auto package = SetUpPackage("DefaultPackage", [&] {
    auto options = Options();
    options.remote = std::make_shared<kessa_test::TestRemote>(base + "/nowhere", fallback.Url(""));
    return options;
  }());
  auto request = package->FetchLatestVersion(true, 10);
  ASSERT_TRUE(RunUntil([&] { return request->isDone(); }));
  EXPECT_EQ(request->version(), "1.0.0") << request->error();
  auto update = package->ActivateVersion("1.0.0", 10);
  ASSERT_TRUE(RunUntil([&] { return update->isDone(); }));
  ASSERT_EQ(update->status(), OpStatus::Succeeded) << update->error();
  auto job = package->DownloadMissing(2, 1, 10);
  Run(*job);
  EXPECT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  EXPECT_EQ(fallback.CountRequests(ServerPath(small)), 1u);
}

}  // namespace
