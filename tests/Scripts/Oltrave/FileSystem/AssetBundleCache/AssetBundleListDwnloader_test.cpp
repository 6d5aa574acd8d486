/*
 * Runs the bundle list downloader against a local server that can delay, stall or fail a path, and
 * checks its counters, its waiter and its retry dialog. Each test serves or withholds the bytes of
 * some catalog rows, adds the rows to a downloader, starts it and steps frames until keepWaiting()
 * or another condition changes. DialogWindow reaches the downloader through FileSystemMgr, and
 * Close() plays the player's answer. Virtual time moves only with the stepped frames while the
 * network runs in real time, so the loops pair frames with short sleeps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/Base/INetStateWindow.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleListDwnloader.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/BundleRecordTest.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "engine/core/SceneObject.h"

namespace bundle_record_test {
namespace {

using Vantor::AssetBundleListDwnloader;
using Status = Info::EDwnloadStatus;

// The window set as the downloader sees it: records which form was asked for and keeps onOK.
class DialogWindow : public Vantor::INetStateWindow {
 public:
  std::vector<std::string> shown;
  std::function<void()> onOK;
  bool visible = false;
  bool IsNetStateDialogVisible() override { return visible; }
  void ShowLoginAssetDwnloadFailed(std::function<void()> ok) override { Show("login", std::move(ok)); }
  void ShowRoomAssetDwnloadFailed(std::function<void()> ok) override { Show("room", std::move(ok)); }
  // The window reads as closed before the callback runs. With confirm false the callback is kept
  // but not called.
  void Close(bool confirm) {
    visible = false;
    if (confirm && onOK) onOK();
  }

 private:
  void Show(const char* form, std::function<void()> ok) {
    shown.push_back(form);
    onOK = std::move(ok);
    visible = true;
  }
};

class FishStarter : public engine::Component, public Vantor::ILevelStartor {
 public:
  bool IsLogin() override { return false; }
  bool IsLobby() override { return false; }
  bool IsFish() override { return true; }
  engine::SceneObject* gameObject() override { return &sceneObject(); }
};

class ListDownloaderTest : public BundleRecordTest {
 protected:
  // The window must be in FileSystemMgr before a pass fails, since that is where the downloader
  // looks for it. The root is kept across scene loads, so the window attached to it outlives them.
  ListDownloaderTest() {
    root = engine::SceneObject::Create("GlobalObject");
    root->KeepAcrossLoads();
    window = root->Attach<DialogWindow>();
    Vantor::FileSystemMgr::Get()->netStateWindow = engine::Ref<Vantor::INetStateWindow>(window.get());
  }
  // The instance is a static, so a starter left by one test would decide the dialog form in the
  // next.
  ~ListDownloaderTest() override { Vantor::ILevelStartor::instance = nullptr; }

  // n served bundles, each holding a text of the given size.
  std::vector<Info*> ServedRows(int n, size_t size = 1000, const std::string& prefix = "r") {
    std::vector<Info*> infos;
    for (int i = 0; i < n; ++i) {
      // The seed mixes prefix and index, so the rows get different bytes and with them different
      // digests. Cache files and remote names are built from the digest; with equal bytes one
      // row's download would satisfy another.
      auto bytes = MakeBundle("t", testing_support::Pattern(size, static_cast<uint32_t>(std::hash<std::string>{}(prefix) + i)));
      auto info = Row(prefix + std::to_string(i) + ".assetbundle", bytes);
      Serve(*info, bytes);
      infos.push_back(info.get());
    }
    return infos;
  }
  std::shared_ptr<AssetBundleListDwnloader> Downloader(int threads, bool master = true) {
    auto downloader = std::make_shared<AssetBundleListDwnloader>();
    // The configuration is set before records are added and before the start. The thread count
    // bounds the downloads in flight at once; the master is what retries failures and asks the
    // player.
    AssetBundleListDwnloader::ConfigInfo config;
    config.threadCount = threads;
    config.enableMasterThread = master;
    downloader->SetConfigInfo(config);
    return downloader;
  }
  bool Waiting(AssetBundleListDwnloader& d) { return d.keepWaiting(); }
  // Frames until done, virtual time passing only while none of d's downloads is in flight: their
  // 5-second stall clock never runs out on a slow machine, and the master's waits still pass.
  bool RunDownloads(const AssetBundleListDwnloader& d, const std::function<bool()>& done) {
    // A real-time limit, because virtual time stands still while a download is in flight and so
    // cannot bound the loop.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      // Read once before the step, so the frame and the sleep after it follow the same decision.
      // Zero holds the stall clock still; at 0.1, ten idle frames make up a virtual second.
      const bool inFlight = d.loadingCount() > 0;
      Step(inFlight ? 0.0 : 0.1);
      if (inFlight) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  engine::Ref<engine::SceneObject> root;
  engine::Ref<DialogWindow> window;
};

TEST_F(ListDownloaderTest, EverythingInPlaceGivesNothingToDo) {
  auto cached = MakeBundle("c", "c");
  auto a = Row("a.assetbundle", cached);
  WriteFile(CachePath(*a), cached);
  auto b = Row("b.assetbundle", MakeBundle("b", "b"));
  catalog->GetLocalFileList().insert(b->fileNameWithMd5);
  b->enscryptType = Info::EscryptType::Xor;  // shipped counts whatever the kind
  auto downloader = Downloader(2);
  downloader->AddAbInfo(a.get());
  downloader->AddAbInfo(b.get());
  downloader->Prepare();
  EXPECT_EQ(downloader->totalSize(), 0u);
  // With a total of 0 bytes the share reads as complete.
  EXPECT_FLOAT_EQ(downloader->percent(), 1.0f);
  EXPECT_TRUE(downloader->IsAllFinished());
  EXPECT_FALSE(downloader->keepWaiting());
  downloader->StartDownloadThread();
  EXPECT_FALSE(downloader->IsStarted());
}

TEST_F(ListDownloaderTest, ABundleThatVerifiesButDoesNotOpenCountsAsDownloaded) {
  auto bytes = MakeBundle("d", "des");
  // The row says Des while the bytes are a plain bundle. Size and digest match, so the download
  // verifies and is not requested again, although the bundle cannot be opened.
  auto info = Row("des.assetbundle", bytes, Info::EscryptType::Des);
  Serve(*info, bytes);
  auto downloader = Downloader(1);
  downloader->AddAbInfo(info.get());
  downloader->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return !downloader->keepWaiting(); }, 600));
  EXPECT_EQ(downloader->failedCount(), 0u);
  EXPECT_FLOAT_EQ(downloader->percent(), 1.0f);
  EXPECT_EQ(server.CountRequests(RemotePath(*info)), 1u);
  EXPECT_TRUE(window->shown.empty());
  EXPECT_EQ(ReadFile(CachePath(*info)), bytes);
}

TEST_F(ListDownloaderTest, StartThroughTheBaseDoesNothingAndDwnloadStartDownloadsAll) {
  auto infos = ServedRows(6);
  auto downloader = Downloader(3);
  for (Info* info : infos) downloader->AddAbInfo(info);
  downloader->AddAbInfo(infos[0]);
  EXPECT_EQ(downloader->recordCount(), 6u);
  downloader->Prepare();
  // The same object behaves by the type it is called through: the base call leaves it unstarted,
  // while the call on the derived type further down starts it and its master.
  Vantor::FileListDwnloader& base = *downloader;
  base.StartDownloadThread();
  EXPECT_FALSE(downloader->IsStarted());
  uint32_t total = 0;
  for (Info* info : infos) total += static_cast<uint32_t>(info->size);
  EXPECT_EQ(downloader->totalSize(), total);
  downloader->StartDownloadThread();
  EXPECT_TRUE(downloader->IsStarted());
  EXPECT_TRUE(downloader->isMasterRunning());
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !Waiting(*downloader); }));
  for (Info* info : infos) EXPECT_TRUE(info->IsOpen()) << info->fileName;
  EXPECT_FLOAT_EQ(downloader->percent(), 1.0f);
  EXPECT_FALSE(downloader->IsAllFinished());  // it tells only whether the pass had anything
  // The waiter can be released while the master is still running, so the master's end is awaited
  // separately; otherwise the next start might meet the old one.
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !downloader->isMasterRunning(); }));
  // An ended master starts again with the next pass.
  auto more = ServedRows(1, 500, "m");
  downloader->AddAbInfo(more[0]);
  downloader->DwnloadStart();
  EXPECT_TRUE(downloader->isMasterRunning());
  // Total and share cover the new pass only: the six finished bundles count neither as size nor as
  // progress.
  EXPECT_EQ(downloader->totalSize(), static_cast<uint32_t>(more[0]->size));
  EXPECT_FLOAT_EQ(downloader->percent(), 0.0f);
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !Waiting(*downloader); }));
  EXPECT_TRUE(more[0]->IsOpen());
}

TEST_F(ListDownloaderTest, AStallIsCancelledAfterFiveSecondsWhileASlowDownloadGoesOn) {
  auto infos = ServedRows(2, 40);
  testing_support::Fault stall;
  stall.stallAt = 10;
  server.SetFault(RemotePath(*infos[0]), stall);
  testing_support::Fault slow;
  slow.trickleMs = 15;
  server.SetFault(RemotePath(*infos[1]), slow);
  // There is no master here, so the stalled record gets no second try and its failure stays to be
  // counted.
  auto downloader = Downloader(2, false);
  downloader->AddAbInfo(infos[0]);
  downloader->AddAbInfo(infos[1]);
  downloader->DwnloadStart();
  // Virtual time moves a second at a time, each time only once the slow download has gained bytes
  // since the last move (frames of no virtual time pump the network meanwhile): it never looks
  // stalled however slow the machine, while the stalled one's count stays put for 5 s and more.
  const Info& slowOne = *infos[1];
  int seen = -1;
  const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (downloader->keepWaiting() && std::chrono::steady_clock::now() < realLimit) {
    // The status check lets the loop go once the slow download has ended; its count would not
    // change again, and only the 60-second limit would break the wait.
    while (slowOne.dwnloadStatus == Status::Loading && slowOne.dwnloadedSize == seen &&
           std::chrono::steady_clock::now() < realLimit) {
      Step(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    seen = slowOne.dwnloadedSize;
    Step(1.0);
  }
  EXPECT_FALSE(downloader->keepWaiting());
  EXPECT_EQ(infos[0]->dwnloadStatus, Status::LoadFailed);
  EXPECT_EQ(downloader->failedCount(), 1u);
  EXPECT_EQ(infos[1]->dwnloadStatus, Status::LoadSuccess) << infos[1]->errorMsg;
  EXPECT_TRUE(infos[1]->IsOpen());
  EXPECT_FLOAT_EQ(downloader->percent(), 1.0f);  // a failed record counts as finished
  server.Stop();
}

// With times = 3 the first three requests fail: the first try, the automatic pass and the pass
// after the first OK. The second OK brings the fourth request, which succeeds. A confirmed pass
// that fails goes straight back to the dialog, with no automatic pass in between.
TEST_F(ListDownloaderTest, FailureGetsAPassThenTheDialogByScene) {
  for (bool fish : {false, true}) {
    if (fish) Vantor::ILevelStartor::instance = engine::SceneObject::Create("Level")->Attach<FishStarter>();
    window->shown.clear();
    // The prefix differs per round, so the second round has its own file, cache entry and request
    // count.
    auto infos = ServedRows(1, 100, fish ? "fish" : "login");
    testing_support::Fault error;
    error.status = 500;
    error.times = 3;
    server.SetFault(RemotePath(*infos[0]), error);
    auto downloader = Downloader(1);
    downloader->AddAbInfo(infos[0]);
    downloader->DwnloadStart();
    auto run = [&](std::function<bool()> done) { return RunDownloads(*downloader, done); };
    ASSERT_TRUE(run([&] { return !window->shown.empty(); }));
    EXPECT_EQ(server.CountRequests(RemotePath(*infos[0])), 2u);  // the first try and the automatic pass
    EXPECT_EQ(window->shown, std::vector<std::string>{fish ? "room" : "login"});
    EXPECT_TRUE(downloader->keepWaiting());
    window->Close(true);
    // Both conditions are needed: the server may have counted the request before the record is
    // marked as failed.
    ASSERT_TRUE(run([&] { return server.CountRequests(RemotePath(*infos[0])) == 3u && downloader->failedCount() == 1; }));
    ASSERT_TRUE(run([&] { return window->shown.size() == 2; }));  // the confirmed pass failed too: asked again
    window->Close(true);
    ASSERT_TRUE(run([&] { return !downloader->keepWaiting(); }));
    EXPECT_TRUE(infos[0]->IsOpen());
    EXPECT_EQ(server.CountRequests(RemotePath(*infos[0])), 4u);
  }
}

// With nobody to ask, the pass ends as failed once the automatic pass has failed too: said once,
// the waiter released, the record kept and fetched by the next start.
TEST_F(ListDownloaderTest, AMissingWindowEndsThePassAsFailedAndTheNextStartRetries) {
  Vantor::FileSystemMgr::Get()->netStateWindow = nullptr;
  const auto bytes = MakeBundle("n", "n");
  auto info = Row("none.assetbundle", bytes);  // not served yet
  auto downloader = Downloader(1);
  downloader->AddAbInfo(info.get());
  downloader->DwnloadStart();
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !downloader->keepWaiting(); }));
  const std::string missing = "AssetBundleListDwnloader: no network-state window to ask about the failed downloads";
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, missing));
  EXPECT_FALSE(downloader->isMasterRunning());
  EXPECT_EQ(downloader->failedCount(), 1u);
  EXPECT_EQ(server.CountRequests(RemotePath(*info)), 2u);  // the first try and the automatic pass
  // Twenty frames of a virtual second each would give a master that had not ended time to log or
  // ask again.
  Frames(20, 1.0);
  EXPECT_EQ(log.Count(missing), 1u);
  EXPECT_FALSE(downloader->keepWaiting());

  Serve(*info, bytes);
  downloader->DwnloadStart();
  EXPECT_TRUE(downloader->keepWaiting());
  EXPECT_EQ(downloader->failedCount(), 0u);  // queued again instead
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !downloader->keepWaiting(); }));
  EXPECT_TRUE(info->IsOpen());
  EXPECT_EQ(downloader->failedCount(), 0u);
  EXPECT_EQ(server.CountRequests(RemotePath(*info)), 3u);
}

TEST_F(ListDownloaderTest, StopInTheMiddleIsResumed) {
  auto infos = ServedRows(4, 100);
  testing_support::Fault slow;
  // The delay of 300 ms keeps the first two downloads unanswered while the single frame and the
  // stop run.
  slow.delayMs = 300;
  for (Info* info : infos) server.SetFault(RemotePath(*info), slow);
  auto downloader = Downloader(2);
  for (Info* info : infos) downloader->AddAbInfo(info);
  downloader->DwnloadStart();
  Step();
  EXPECT_EQ(downloader->loadingCount(), 2u);
  downloader->DwnloadStop();
  EXPECT_FALSE(downloader->IsStarted());
  EXPECT_FALSE(downloader->isMasterRunning());
  EXPECT_EQ(downloader->loadingCount(), 0u);
  // The two cancelled downloads return to the queue beside the two not yet begun: 2 + 2 = 4. None
  // counts as failed, and the cancelled record's status goes back to Null.
  EXPECT_EQ(downloader->queuedCount(), 4u);
  EXPECT_EQ(downloader->failedCount(), 0u);
  EXPECT_EQ(infos[0]->dwnloadStatus, Status::Null);
  Frames(10);
  EXPECT_FALSE(infos[0]->IsOpen());
  server.ClearFaults();
  // The queue outlived the stop, so this call resumes it without another Prepare().
  downloader->StartDownloadThread();
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !downloader->keepWaiting(); }));
  for (Info* info : infos) EXPECT_TRUE(info->IsOpen()) << info->fileName;
}

TEST_F(ListDownloaderTest, WithoutAMasterFailuresDoNotHoldTheWaiter) {
  auto info = Row("none.assetbundle", MakeBundle("n", "n"));
  auto downloader = Downloader(1, false);
  downloader->AddAbInfo(info.get());
  downloader->DwnloadStart();
  EXPECT_FALSE(downloader->isMasterRunning());
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !downloader->keepWaiting(); }));
  EXPECT_EQ(downloader->failedCount(), 1u);
}

TEST_F(ListDownloaderTest, AddsARecordOnceWithItsDependencies) {
  auto infos = ServedRows(3);
  // Rows 0 and 2 share dependency 1: the first add brings 0 and 1, the second only 2, which gives
  // 3 records instead of 4.
  infos[0]->depList = {infos[1]};
  infos[2]->depList = {infos[1]};
  auto downloader = Downloader(1);
  downloader->AddAbInfo(infos[0]);
  downloader->AddAbInfo(infos[2]);
  EXPECT_EQ(downloader->recordCount(), 3u);
}

// Asking for a name again gives the same downloader, so callers using one group name share its
// records. The settings checked are what a group has when the caller configures nothing.
TEST_F(ListDownloaderTest, GroupDownloadersAreOnePerName) {
  auto* host = Vantor::FileSystemMgr::Get();
  auto a = host->GetABDwnloader("lobby");
  EXPECT_EQ(host->GetABDwnloader("lobby"), a);
  EXPECT_NE(host->GetABDwnloader("room"), a);
  EXPECT_EQ(a->configInfo().threadCount, 3);
  EXPECT_TRUE(a->configInfo().enableMasterThread);
  EXPECT_FALSE(a->configInfo().isBackgroundLoading);
}

TEST(ListDownloaderSizeText, KilobytesBelowAMegabyte) {
  // Exactly 1048576 bytes is still written in kilobytes (1048576 / 1024 = 1024), while 3 * 1048576
  // / 2 = 1572864 bytes is written as 1.5M.
  EXPECT_EQ(AssetBundleListDwnloader::GetTotalSizeInString(1048576), "1024K");
  EXPECT_EQ(AssetBundleListDwnloader::GetTotalSizeInString(3 * 1048576 / 2), "1.5M");
}

TEST_F(ListDownloaderTest, LogsEachRecordAndTheMasterCountsWhenAsked) {
  // The flag is static and outlives the downloader, so it is put back once the download has ended.
  Vantor::FileSystemSetting::showAssetDownloadLog = true;
  auto infos = ServedRows(1, 64);
  auto downloader = Downloader(1);
  downloader->AddAbInfo(infos[0]);
  downloader->DwnloadStart();
  ASSERT_TRUE(RunDownloads(*downloader, [&] { return !downloader->keepWaiting(); }));
  Vantor::FileSystemSetting::showAssetDownloadLog = false;
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "AssetBundleListDwnloader threadid=0 assetName=r0.assetbundle size=" + std::to_string(infos[0]->size)));
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "AssetBundleListDwnloader 1 0 0"));
}

}  // namespace
}  // namespace bundle_record_test
