// The package stream's downloads of the default package: the background pass that brings the cache
// up to date ends the routine, a failed pass waits before the next one, no pass starts while the
// device reports no internet reachability; and the download wait objects the stream hands out.
#include <gtest/gtest.h>

#include "KessaStreamTest.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaStartDwnloader.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/player/Application.h"
#include "engine/player/Time.h"

using namespace engine;
using namespace Vantor;
using kessa_stream_test::KessaStreamTest;

namespace {

class KessaStreamBackgroundTest : public KessaStreamTest {
 protected:
  ~KessaStreamBackgroundTest() override {
    FileSystemSetting::backgroundLoadRetryWait = 5.0f;
    Application::SetNetworkReach(NetworkReach::LocalNetwork);
  }
  RoutineHandle StartBackground() { return host->StartRoutine(stream.CoStartBackgroundLoading({})); }
  size_t Failures() const { return log.CountPrefix("Background loading failed, error: "); }

  KessaStream stream{false};
};

TEST_F(KessaStreamBackgroundTest, OnePassDownloadsWhatIsMissingAndWithAllCachedTheNextEndsQuietly) {
  Publish("v1");
  auto setup = Start(stream);
  ASSERT_TRUE(RunUntil([&] { return setup.IsDone(); }));
  server.ClearLog();
  auto first = StartBackground();
  ASSERT_TRUE(RunUntil([&] { return first.IsDone(); })) << log.Dump();
  EXPECT_EQ(BundleRequests(), 5u);
  EXPECT_EQ(Failures(), 0u);
  EXPECT_TRUE(stream.defaultPackage()->OpenAsset("Win_prefab")->asset()) << "the bundles are on disk";

  server.ClearLog();
  log.Clear();
  auto second = StartBackground();
  ASSERT_TRUE(RunUntil([&] { return second.IsDone(); }));
  EXPECT_EQ(BundleRequests(), 0u);
  EXPECT_TRUE(log.texts().empty()) << log.Dump();
}

TEST_F(KessaStreamBackgroundTest, AFailedPassWaitsTheRetryPauseBeforeTheNext) {
  Publish("v1");
  auto setup = Start(stream);
  ASSERT_TRUE(RunUntil([&] { return setup.IsDone(); }));
  // All bundles but the scenes' in place first: the failing pass then has one file, tried one
  // attempt after the other, so none of its requests is still on its way when it fails and every
  // request counted later belongs to another pass.
  auto most = stream.defaultPackage()->DownloadLocations({"hello_txt", "Win_prefab", "Common_prefab", "GameStart_Lobby_prefab"}, 10, 0, 60);
  ASSERT_TRUE(most);
  most->Start();
  ASSERT_TRUE(RunUntil([&] { return most->isDone(); }));
  ASSERT_EQ(most->status(), kessa::OpStatus::Succeeded) << most->error();
  ASSERT_EQ(most->totalCount(), 4u);
  testing_support::Fault refuse;
  refuse.status = 500;
  server.SetGlobalFault(refuse);
  FileSystemSetting::backgroundLoadRetryWait = 5.0f;
  auto routine = StartBackground();
  ASSERT_TRUE(RunUntil([&] { return Failures() == 1; })) << log.Dump();
  const double failedAt = Time::realtimeSinceStartup();
  const size_t requests = server.Requests().size();

  // Just short of the pause nothing is asked again (a pass without the pause would fail at once).
  while (Time::realtimeSinceStartup() - failedAt < 4.8) {
    Step(0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(Failures(), 1u);
  EXPECT_EQ(server.Requests().size(), requests);
  EXPECT_FALSE(routine.IsDone());

  server.ClearFaults();
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); })) << log.Dump();
  EXPECT_EQ(Failures(), 1u);
  EXPECT_GE(Time::realtimeSinceStartup() - failedAt, 5.0);
  EXPECT_TRUE(stream.defaultPackage()->OpenAsset("Win_prefab")->asset());
}

TEST_F(KessaStreamBackgroundTest, PassesThatFailAtOnceComeOncePerPause) {
  // No default package: every pass fails inside its own frame, so the count is exact.
  FileSystemSetting::backgroundLoadRetryWait = 2.0f;
  auto routine = StartBackground();
  EXPECT_EQ(Failures(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Background loading failed, error: the default package is not set up"));
  for (int i = 0; i < 19; ++i) Step(0.1);  // 1.9 s
  EXPECT_EQ(Failures(), 1u);
  Frames(2, 0.1);
  EXPECT_EQ(Failures(), 2u);
  for (int i = 0; i < 40; ++i) Step(0.1);
  EXPECT_EQ(Failures(), 4u);
  EXPECT_FALSE(routine.IsDone());
}

TEST_F(KessaStreamBackgroundTest, NoPassWhileTheDeviceHasNoInternet) {
  Application::SetNetworkReach(NetworkReach::None);
  auto routine = StartBackground();
  for (int i = 0; i < 100; ++i) Step(0.5);
  EXPECT_EQ(Failures(), 0u);
  Application::SetNetworkReach(NetworkReach::Carrier);
  Step();
  EXPECT_EQ(Failures(), 1u);

  // A failure followed by a loss of the network: the next pass waits for the network too.
  Application::SetNetworkReach(NetworkReach::None);
  for (int i = 0; i < 100; ++i) Step(0.5);
  EXPECT_EQ(Failures(), 1u);
  Application::SetNetworkReach(NetworkReach::LocalNetwork);
  Step();
  EXPECT_EQ(Failures(), 2u);
}

TEST_F(KessaStreamBackgroundTest, TheStartDownloaderFetchesEverythingMissingAndThePlainOneWhatItIsGiven) {
  Publish("v1");
  auto setup = Start(stream);
  ASSERT_TRUE(RunUntil([&] { return setup.IsDone(); }));
  auto plain = stream.GetDwnloader();
  ASSERT_TRUE(std::dynamic_pointer_cast<KessaDwnloader>(plain));
  EXPECT_FALSE(std::dynamic_pointer_cast<KessaStartDwnloader>(plain));
  plain->PreloadAsset("Win_prefab");
  auto start = stream.GetStartDwnloader();
  ASSERT_TRUE(std::dynamic_pointer_cast<KessaStartDwnloader>(start));
  EXPECT_NE(stream.GetStartDwnloader(), start) << "a new one on every call";
  EXPECT_GT(start->totalSize(), plain->totalSize());

  server.ClearLog();
  plain->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return !plain->keepWaiting(); }));
  EXPECT_TRUE(plain->IsAllFinished());
  EXPECT_EQ(BundleRequests(), 1u);
  EXPECT_TRUE(stream.defaultPackage()->OpenAsset("Win_prefab")->asset());
  EXPECT_FALSE(stream.defaultPackage()->OpenAsset("Common_prefab")->asset()) << "not asked for";

  start = stream.GetStartDwnloader();  // what is missing now
  start->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return !start->keepWaiting(); }));
  EXPECT_TRUE(start->IsAllFinished());
  EXPECT_EQ(BundleRequests(), 5u);
}

}  // namespace
