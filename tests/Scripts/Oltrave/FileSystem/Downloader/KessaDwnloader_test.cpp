// The package stream's download wait objects over a served default package: keys and preload lists
// add bundles to one download, the answers follow its status, a failure lets a waiting routine go,
// and the start form takes everything missing at construction.
#include <gtest/gtest.h>

#include <limits>

#include "DownloadContentTest.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDwnloader.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaStartDwnloader.h"

using namespace engine;
using namespace Vantor;
using kessa::AssetType;
using kessa::OpStatus;

namespace {

// Exercises the wait objects that turn asset keys and preload lists into one download of the
// default package. PreloadAsset and LoadAssetList create or extend that download, DwnloadStart or
// StartDownloadThread begins it, and keepWaiting, IsAllFinished, percent and totalSize report on
// it. The constructor here just fills the package; each test calls StartAssetSystem itself, so it
// can change the content or create a wait object beforehand.
class KessaDwnloaderTest : public download_test::DownloadContentTest {
 protected:
  KessaDwnloaderTest() {
    a = def.content.AddBundle("a", {{"a_bin", AssetType::Binary, std::string(4000, 'a')}});
    b = def.content.AddBundle("b", {{"b_bin", AssetType::Binary, std::string(9000, 'b')}});
    c = def.content.AddBundle("c", {{"c_bin", AssetType::Binary, std::string(2000, 'c')}});
    // Room1 has Windows line ends, an empty line, a key with a time and two malformed lines, while
    // Room2 uses another separator and a plain newline. The bundle ships with the application, so
    // the lists can be read before anything is downloaded.
    lists = def.content.AddBundle(
        "lists", {{"Room1_txt", AssetType::Text, "a_bin\r\n\r\nb_bin|1.5\r\nx|y|z\r\n|;=\r\n"},
                  {"Room2_txt", AssetType::Text, "c_bin;0.5\n"},
                  {"Big_txt", AssetType::Text, "big_bin\n"}});
    big = def.content.AddBundle("big", {{"big_bin", AssetType::Binary, "small on the server"}});
    // Just the declared size is huge; the content stays a few bytes, so a test can reach totals
    // above 32 bits without such a file.
    def.content.manifest.bundles[big].size = (uint64_t{5} << 30);  // the manifest promises 5 GiB
    def.shippedBundles = {lists};
  }

  // How often the stream was asked for a list (the facade's cache is cleared in between).
  size_t Reads(const std::string& listKey) {
    auto& handles = stream().loadedAssetHandles();
    // The stream files its handles under the full asset key, which is the list name plus _txt. A
    // list that was not requested counts as 0.
    auto it = handles.find(listKey + "_txt");
    return it == handles.end() ? 0 : it->second.handleList.size();
  }
  void ClearFacadeCache() { StreamMgr::Get()->ClearMainAssetKeys(); }

  size_t a, b, c, lists, big;
};

// No download object exists until a key arrives, and an empty key does not create one. Beginning
// without one has no effect, and percent is 1 here, where the base class answers 0.
TEST_F(KessaDwnloaderTest, WithNoKeyItIsFinishedAndDoesNothing) {
  StartAssetSystem();
  KessaDwnloader dwnloader(stream());
  EXPECT_TRUE(dwnloader.IsAllFinished());
  EXPECT_FALSE(dwnloader.keepWaiting());
  EXPECT_EQ(dwnloader.percent(), 1.0f);
  EXPECT_EQ(dwnloader.totalSize(), 0u);
  EXPECT_FALSE(dwnloader.IsStarted());
  dwnloader.DwnloadStart();
  dwnloader.PreloadAsset("");
  EXPECT_EQ(dwnloader.mainDownloader(), nullptr);
  EXPECT_TRUE(dwnloader.IsAllFinished());
}

// Made before the default package is set up, it reads the package when keys come, and it keeps
// working once the stream is gone.
TEST_F(KessaDwnloaderTest, ItReadsTheDefaultPackageWhenKeysAreAddedNotWhenMade) {
  GlobalObject::Initialize();
  ASSERT_NE(StreamMgr::Get(), nullptr);
  auto early = stream().GetDwnloader();
  ASSERT_EQ(stream().defaultPackage(), nullptr);
  StartAssetSystem();
  early->PreloadAsset("a_bin");
  auto& dwnloader = dynamic_cast<KessaDwnloader&>(*early);
  ASSERT_NE(dwnloader.mainDownloader(), nullptr) << log.Dump();
  EXPECT_EQ(dwnloader.totalSize(), uint32_t(SizeOf(def, a)));
  EXPECT_FALSE(log.HasPrefix("KessaDwnloader PreloadAsset: no default package"));

  GlobalObject::DestroyInstance();  // the facade and its stream with it
  // The wait object holds what it needs itself, so the new key is still merged into its download
  // after the stream is destroyed.
  early->PreloadAsset("b_bin");
  EXPECT_EQ(dwnloader.totalSize(), uint32_t(SizeOf(def, a) + SizeOf(def, b)));
  early->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return !early->keepWaiting(); }));
  EXPECT_TRUE(early->IsAllFinished());
}

TEST_F(KessaDwnloaderTest, AListAddsItsKeysAndSkipsEmptyAndMalformedLines) {
  StartAssetSystem();
  // Drops the messages of the start, because the last check compares against all errors in the
  // log.
  log.Clear();
  KessaDwnloader dwnloader(stream());
  dwnloader.LoadAssetList("Room1");
  EXPECT_EQ(dwnloader.totalSize(), SizeOf(def, a) + SizeOf(def, b));
  EXPECT_EQ(dwnloader.mainDownloader()->totalCount(), 2u);
  EXPECT_EQ(log.CountPrefix("AssetRecordList info parse failed:"), 2u) << log.Dump();
  EXPECT_TRUE(log.Has(LogLevel::Error, "AssetRecordList info parse failed:x|y|z"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "AssetRecordList info parse failed:|;="));
  EXPECT_EQ(log.CountPrefix("AssetRecordList info parse failed:"), log.texts(LogLevel::Error).size())
      << "empty lines log nothing";
}

// Only the latest list name is remembered. The repeat of Room1 is skipped, Room2 takes its place,
// and the next Room1 is therefore read a second time. Reading it again adds no bytes, since its
// files are already in the download.
TEST_F(KessaDwnloaderTest, TheSameListTwiceInARowIsReadOnce) {
  StartAssetSystem();
  KessaDwnloader dwnloader(stream());
  dwnloader.LoadAssetList("scene", "Room1");
  ClearFacadeCache();
  dwnloader.LoadAssetList("scene", "Room1");
  EXPECT_EQ(Reads("Room1"), 1u);
  dwnloader.LoadAssetList("Room2");
  ClearFacadeCache();
  dwnloader.LoadAssetList("scene", "Room1");
  EXPECT_EQ(Reads("Room1"), 2u);
  EXPECT_EQ(Reads("Room2"), 1u);
  EXPECT_EQ(dwnloader.totalSize(), SizeOf(def, a) + SizeOf(def, b) + SizeOf(def, c)) << "merged: each file once";
}

// A list that cannot be loaded leaves no download behind, whereas an unknown key creates one with
// nothing in it.
TEST_F(KessaDwnloaderTest, AMissingListAndAnUnknownKeyAddNothing) {
  StartAssetSystem();
  KessaDwnloader dwnloader(stream());
  dwnloader.LoadAssetList("NoSuchList");
  EXPECT_TRUE(log.Has(LogLevel::Error, "GetAsset failed:NoSuchList_txt"));
  EXPECT_EQ(dwnloader.mainDownloader(), nullptr);
  dwnloader.PreloadAsset("no_such_key");
  ASSERT_NE(dwnloader.mainDownloader(), nullptr);
  EXPECT_EQ(dwnloader.totalSize(), 0u);
}

TEST_F(KessaDwnloaderTest, AnswersFollowTheDownloadFromCreatedToSucceeded) {
  StartAssetSystem();
  KessaDwnloader dwnloader(stream());
  dwnloader.PreloadAsset("a_bin");
  dwnloader.PreloadAsset("b_bin");
  EXPECT_FALSE(dwnloader.IsStarted());
  EXPECT_FALSE(dwnloader.IsAllFinished());
  EXPECT_TRUE(dwnloader.keepWaiting());
  EXPECT_EQ(dwnloader.percent(), 0.0f);
  // Both files together are about 0.012 MB, which rounds to 0.01 and is shown as 0.01 times 1024
  // K.
  EXPECT_EQ(dwnloader.GetTotalSizeInString(), "10.24K");
  testing_support::Fault slow;
  // Delays b so that the download is still running when the checks after the begin are made.
  slow.delayMs = 100;
  server.SetFault(ServerPath(def, b), slow);
  dwnloader.StartDownloadThread();
  EXPECT_TRUE(dwnloader.IsStarted());
  EXPECT_FALSE(dwnloader.IsAllFinished());
  EXPECT_TRUE(dwnloader.keepWaiting());
  ASSERT_TRUE(RunUntil([&] { return !dwnloader.keepWaiting(); }));
  EXPECT_TRUE(dwnloader.IsStarted());
  EXPECT_TRUE(dwnloader.IsAllFinished());
  EXPECT_EQ(dwnloader.percent(), 1.0f);
  dwnloader.DwnloadStart();  // begun already: nothing, no warning
  EXPECT_FALSE(log.HasPrefix("[kessa] download of package \"DefaultPackage\" was begun already"));
}

Routine WaitOn(std::shared_ptr<FileListDwnloader> dwnloader, bool* resumed) {
  co_await dwnloader;
  *resumed = true;
}

// After a failure keepWaiting is false while IsAllFinished stays false too. Code that resumes from
// the wait must therefore ask IsAllFinished before it uses the files.
TEST_F(KessaDwnloaderTest, AFailedDownloadStaysUnfinishedButLetsTheWaitingRoutineGo) {
  StartAssetSystem();
  testing_support::Fault broken;
  broken.status = 500;
  server.SetFault(ServerPath(def, a), broken);
  auto dwnloader = std::make_shared<KessaDwnloader>(stream());
  dwnloader->PreloadAsset("a_bin");
  bool resumed = false;
  host->StartRoutine(WaitOn(dwnloader, &resumed));
  dwnloader->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return resumed; })) << log.Dump();
  EXPECT_EQ(dwnloader->mainDownloader()->status(), OpStatus::Failed);
  EXPECT_FALSE(dwnloader->IsAllFinished());
  EXPECT_FALSE(dwnloader->IsStarted());
  // One first attempt and three retries make four requests.
  EXPECT_EQ(server.CountRequests(ServerPath(def, a)), 4u) << "the manager's 3 retries are the only ones";
}

// All keys have to be added before the begin. The delay keeps the download of a running, so b is
// rejected with an error and the total stays that of a.
TEST_F(KessaDwnloaderTest, KeysAddedAfterTheBeginAreRefusedByTheRunningDownload) {
  StartAssetSystem();
  testing_support::Fault hold;
  hold.delayMs = 60000;
  server.SetGlobalFault(hold);
  KessaDwnloader dwnloader(stream());
  dwnloader.PreloadAsset("a_bin");
  dwnloader.DwnloadStart();
  dwnloader.PreloadAsset("b_bin");
  EXPECT_EQ(dwnloader.totalSize(), SizeOf(def, a));
  EXPECT_TRUE(log.Has(LogLevel::Error, "[kessa] cannot merge into the download of package \"DefaultPackage\": it is processing"));
  dwnloader.mainDownloader()->Cancel();
}

// 5 GiB is 5368709120 bytes and is reported as 4294967295, shown as 4096M. A plain conversion to
// 32 bits would wrap around to 1 GiB. The exact total remains available from the download itself.
TEST_F(KessaDwnloaderTest, ATotalOf4GiBOrMoreIsHeldAtTheLargest32BitCount) {
  StartAssetSystem();
  KessaDwnloader dwnloader(stream());
  dwnloader.LoadAssetList("Big");
  ASSERT_NE(dwnloader.mainDownloader(), nullptr);
  EXPECT_EQ(dwnloader.mainDownloader()->totalBytes(), int64_t{5} << 30);
  EXPECT_EQ(dwnloader.totalSize(), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(dwnloader.GetTotalSizeInString(), "4096M");
}

TEST_F(KessaDwnloaderTest, TheStartFormTakesEverythingMissingAndIgnoresKeysAndLists) {
  // This test really fetches the file, so the manifest must state its true size, and must do so
  // before StartAssetSystem publishes it.
  def.content.manifest.bundles[big].size = def.content.BytesOf(big).size();
  StartAssetSystem();
  KessaStartDwnloader dwnloader(stream());
  const int64_t missing = SizeOf(def, a) + SizeOf(def, b) + SizeOf(def, c) + SizeOf(def, big);
  ASSERT_NE(dwnloader.mainDownloader(), nullptr);
  EXPECT_EQ(dwnloader.totalSize(), missing) << "the shipped lists are not missing";
  EXPECT_EQ(dwnloader.mainDownloader()->parallel(), 5);
  EXPECT_EQ(dwnloader.mainDownloader()->retries(), 3);
  EXPECT_EQ(dwnloader.mainDownloader()->timeoutSeconds(), 60);
  // Keys and lists, in both forms of LoadAssetList, leave the total unchanged, because the set of
  // files was fixed at construction.
  dwnloader.PreloadAsset("Room1_txt");
  dwnloader.LoadAssetList("Room1");
  dwnloader.LoadAssetList("scene", "Room1");
  EXPECT_EQ(dwnloader.totalSize(), missing);
  FileListDwnloader& base = dwnloader;
  base.DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return !base.keepWaiting(); }));
  EXPECT_TRUE(base.IsAllFinished()) << log.Dump();
}

}  // namespace
