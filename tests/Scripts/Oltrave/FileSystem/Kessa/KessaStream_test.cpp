// The package stream's set-up: the four packages created, set up and updated side by side, the
// failure path through the lost window, the verification preference, versions and the logger.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "KessaStreamTest.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/io/Prefs.h"

using namespace engine;
using namespace Vantor;

namespace {

using kessa_stream_test::kPackages;
using kessa_stream_test::KessaStreamTest;

TEST_F(KessaStreamTest, FirstStartCreatesTheFourPackagesInOrderAndUpdatesEach) {
  Publish("v1");
  KessaStream stream(false);
  auto routine = Start(stream);
  // The first step of each set-up runs inside its start: all four exist in this frame, in order.
  for (const char* name : kPackages) EXPECT_TRUE(kessa::Manager::FindPackage(name)) << name;
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); })) << log.Dump();
  EXPECT_EQ(stream.GetAllVersion(), "v1v1v1v1");
  EXPECT_EQ(window->lostShown, 0);
  for (auto [word, inner, update] : {std::tuple{"Default", "InitPackage_Default", "UpdatePackageManifest_Default"},
                                     {"Csharp", "InitPackage_DLL", "UpdatePackageManifest_DLL"},
                                     {"Sound", "InitPackage_Sound", "UpdatePackageManifest_Sound"},
                                     {"Video", "InitPackage_Video", "UpdatePackageManifest_Video"}}) {
    const std::string w = word;
    int setup = log.IndexOf(std::string("KessaStream ") + inner + " finished");
    int version = log.IndexOf(w + " package version update success！v1");
    int manifest = log.IndexOf(w + " package manifest update success！v1");
    int finished = log.IndexOf(std::string("KessaStream ") + update + " finished");
    EXPECT_GE(setup, 0) << w << "\n" << log.Dump();
    EXPECT_LT(setup, version) << w;
    EXPECT_LT(version, manifest) << w;
    EXPECT_LT(manifest, finished) << w;
  }
  EXPECT_EQ(log.CountPrefix("[performance] LoadFileSystem "), 1u);
  for (const char* mark : {"InitPackage_Default ", "InitPackage_DLL ", "UpdatePackageManifest_Default ",
                           "AOT_Start UpdatePackageManifest ", "SoundEngine UpdatePackageManifest ",
                           "Video UpdatePackageManifest "}) {
    size_t found = 0;
    for (auto& text : log.texts())
      if (text.starts_with("[performance]") && text.find(std::string(" ") + mark) != std::string::npos) ++found;
    EXPECT_EQ(found, 1u) << mark << "\n" << log.Dump();
  }
  EXPECT_EQ(stream.defaultPackage(), kessa::Manager::defaultPackage());
}

// The facade (and its stream) can go while the packages come up, the start routine living on in its
// own host. The stream's bytes are overwritten once it is destroyed, so a read of it would crash.
TEST_F(KessaStreamTest, TheStartGoesOnWithoutTouchingAStreamDestroyedMeanwhile) {
  Publish("v1");
  alignas(KessaStream) unsigned char storage[sizeof(KessaStream)];
  auto* stream = new (storage) KessaStream(false);
  auto routine = Start(*stream);
  Step(1.0 / 60);
  stream->~KessaStream();
  std::memset(storage, 0xA5, sizeof storage);
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); })) << log.Dump();
  EXPECT_EQ(log.CountPrefix("[performance] LoadFileSystem "), 1u) << log.Dump();
  for (const char* finished : {"KessaStream UpdatePackageManifest_Default finished",
                               "KessaStream UpdatePackageManifest_DLL finished",
                               "KessaStream UpdatePackageManifest_Sound finished",
                               "KessaStream UpdatePackageManifest_Video finished"})
    EXPECT_TRUE(log.Has(finished)) << finished;
  EXPECT_EQ(kessa::Manager::FindPackage("CSharpPackage")->activeVersion(), "v1");
}

TEST_F(KessaStreamTest, ASecondStartOnTheCacheAsksOnlyForVersionsAndCreatesNothingTwice) {
  Publish("v1");
  {
    KessaStream first(false);
    auto routine = Start(first);
    ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  }
  server.ClearLog();
  log.Clear();
  kessa::Manager::RemovePackage("CSharpPackage");  // the launcher destroys it with the start scene
  KessaStream second(false);
  auto routine = Start(second);
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  EXPECT_TRUE(log.Has("KessaStream InitPackage_DLL finished"));
  EXPECT_FALSE(log.Has("KessaStream InitPackage_Default finished"));  // existing packages only update
  size_t manifestRequests = 0;
  for (auto& r : server.Requests())
    if (r.target.find(".json") != std::string::npos) ++manifestRequests;
  EXPECT_EQ(manifestRequests, 0u);  // the saved manifests answer
  EXPECT_EQ(second.GetAllVersion(), "v1v1v1v1");
}

TEST_F(KessaStreamTest, WithoutAServerEachStageFailsFiveTimesThenShowsTheLostWindowOnce) {
  server.Stop();
  KessaStream stream(false);
  auto routine = Start(stream);
  ASSERT_TRUE(RunUntil([&] { return window->visible; }));
  // Several routines may be waiting on the one window: close it until everything has gone through.
  ASSERT_TRUE(RunUntil([&] {
    if (window->visible) window->visible = false;
    return routine.IsDone();
  }));
  for (const char* word : {"Default", "Csharp", "Sound", "Video"}) {
    const std::string w = word;
    EXPECT_EQ(log.Count(w + " package version update failed"), 5u) << w;
    EXPECT_EQ(log.Count(w + " package manifest update failed."), 5u) << w;
  }
  EXPECT_EQ(window->lostShown, 8);  // once per stage and package
  EXPECT_EQ(log.CountPrefix("[performance] LoadFileSystem "), 1u);
  EXPECT_EQ(stream.GetAllVersion(), "");
}

// The server goes away while the first version requests are on their way: each package makes its five
// requests, the one window set is shown, and the start-up goes on once it is closed.
TEST_F(KessaStreamTest, AServerStoppedMidStartGivesFiveFailedVersionRequestsAndTheLostWindow) {
  Publish("v1");
  testing_support::Fault hold;
  hold.delayMs = 60000;
  server.SetGlobalFault(hold);
  KessaStream stream(false);
  auto routine = Start(stream);
  ASSERT_TRUE(RunUntil([&] { return server.CountRequests("/debug/android/1.0.0/PackageManifest_CSharpPackage.version") >= 1; }));
  server.Stop();
  ASSERT_TRUE(RunUntil([&] { return window->visible; })) << log.Dump();
  // The packages fail side by side, in no fixed order: wait for all four.
  const auto failures = [&](const char* word) { return log.Count(std::string(word) + " package version update failed"); };
  ASSERT_TRUE(RunUntil([&] {
    for (const char* word : {"Default", "Csharp", "Sound", "Video"})
      if (failures(word) < 5) return false;
    return true;
  })) << log.Dump();
  for (const char* word : {"Default", "Csharp", "Sound", "Video"}) EXPECT_EQ(failures(word), 5u) << word;
  EXPECT_FALSE(routine.IsDone());  // held by the window
  const int shownBeforeClose = window->lostShown;
  EXPECT_GE(shownBeforeClose, 1);
  window->visible = false;
  ASSERT_TRUE(RunUntil([&] {
    if (window->visible) window->visible = false;
    return routine.IsDone();
  }));
  EXPECT_GT(window->lostShown, shownBeforeClose);  // the manifest stage failed too, and said so
  EXPECT_TRUE(log.Has("KessaStream UpdatePackageManifest_DLL finished"));
}

TEST_F(KessaStreamTest, VerifyPreferenceSetsTheLevelOfAllFourPackages) {
  Publish("v1");
  Prefs::SetInt("__VerifyAsset", 0);
  KessaStream stream(false);
  auto routine = Start(stream);
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  for (const char* name : kPackages) EXPECT_EQ(kessa::Manager::FindPackage(name)->checkLevel(), kessa::CheckLevel::Low) << name;
}

TEST_F(KessaStreamTest, WithoutThePreferenceTheCodePackageStartsHigh) {
  Publish("v1");
  KessaStream stream(false);
  auto routine = Start(stream);
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  EXPECT_EQ(kessa::Manager::FindPackage("CSharpPackage")->checkLevel(), kessa::CheckLevel::High);
  EXPECT_EQ(kessa::Manager::FindPackage("DefaultPackage")->checkLevel(), kessa::CheckLevel::Middle);
  EXPECT_EQ(kessa::Manager::FindPackage("SoundPackage")->checkLevel(), kessa::CheckLevel::Middle);
}

TEST_F(KessaStreamTest, NetCheckAddressAndVersionsAndUnloadAll) {
  FileSystemSetting::GetCDN();
  FileSystemSetting::SetCDN("B/");
  KessaStream stream(false);
  std::string url = *stream.GetNetCheckUrl();
  EXPECT_TRUE(url.starts_with("B/debug/1.0.0/PackageManifest_DefaultPackage.version?timestamp=")) << url;
  EXPECT_EQ(stream.GetAllVersion(), "");
  stream.UnloadALL();  // no package: nothing to unload, nothing logged
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

TEST_F(KessaStreamTest, LoggerDropsInformationAndPassesProblemsOn) {
  KessaStream::KessaLogger logger;
  logger.Log("info");
  logger.Warning("careful");
  logger.Error("broken");
  logger.Exception(std::runtime_error("thrown"));
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "careful"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "broken"));
  EXPECT_TRUE(log.Has(LogLevel::Exception, "thrown"));
}

TEST_F(KessaStreamTest, TheFacadeGetsAssetsFromTheDefaultPackage) {
  Publish("v1");
  auto facade = StreamMgr::Get();
  ASSERT_NE(facade, nullptr);
  auto routine = host->StartRoutine(facade->LoadFileSystem());
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  // Asynchronous loads download what is missing; synchronous gets then read the cache.
  auto warm = facade->LoadAssetAsync<TextAsset>("hello_txt");
  auto warmTemplate = facade->LoadAssetAsync<Template>("Win_prefab");
  ASSERT_TRUE(RunUntil([&] { return warm->isDone() && warmTemplate->isDone(); })) << log.Dump();
  auto text = facade->GetAsset<TextAsset>("hello_txt");
  ASSERT_TRUE(text != nullptr) << log.Dump();
  EXPECT_EQ(text->text(), "hello from the package");
  auto tmpl = facade->GetAsset<Template>("Win_prefab");
  ASSERT_TRUE(tmpl != nullptr);
  EXPECT_EQ(facade->GetPrefabKey(tmpl.get()), "Win_prefab");
  EXPECT_TRUE(facade->GetAsset<TextAsset>("nothing_here") == nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "GetAsset failed:nothing_here"));
}

}  // namespace
