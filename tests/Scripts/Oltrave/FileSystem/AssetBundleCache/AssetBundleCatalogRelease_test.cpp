#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/BundleRecordTest.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace bundle_record_test {
namespace {

using Catalog = Vantor::AssetBundleCatalogMgr;

class Host : public engine::Component {};

// Rows in the cache, linked by hand: main (key "k") with a plain dependency "plain" and a
// release dependency "keep", which itself depends on "keepdep"; "loading" of the Loading
// category; "free" with no key.
class CatalogReleaseTest : public BundleRecordTest {
 protected:
  CatalogReleaseTest() {
    for (const char* name : {"main", "plain", "keep", "keepdep", "loading", "free"}) {
      auto bytes = MakeBundle(name, name);
      auto info = Row(std::string(name) + ".assetbundle", bytes);
      // With the file already in the cache, loading the row opens it at once and needs no server.
      WriteFile(CachePath(*info), bytes);
      rows[name] = info.get();
    }
    rows["loading"]->fileType = Info::Loading;
    rows["main"]->depList = {rows["plain"]};
    rows["main"]->releaseDepList = {rows["keep"]};
    rows["keep"]->depList = {rows["keepdep"]};
    // Every row is loaded in its own right after the links are set, so six are open at the start
    // whichever of them the links bring in.
    for (auto& [name, info] : rows) info->LoadAllDependencies();
    auto object = engine::SceneObject::Create("host");
    host = object->Attach<Host>();
  }
  std::map<std::string, bool> OpenRows() {
    std::map<std::string, bool> open;
    for (auto& [name, info] : rows) open[name] = info->IsOpen();
    return open;
  }
  std::map<std::string, Info*> rows;
  engine::Ref<Host> host;
};

// The key on main protects main and its release dependency "keep", but not the plain dependency.
// "loading" stays open for its category alone. "keepdep", one step further on, stays open only
// when enableReleaseDepDep is set.
TEST_F(CatalogReleaseTest, ProtectionTable) {
  struct Case {
    bool depDep;
    std::map<std::string, bool> open;
  } cases[] = {
      {false, {{"free", false}, {"keep", true}, {"keepdep", false}, {"loading", true}, {"main", true}, {"plain", false}}},
      {true, {{"free", false}, {"keep", true}, {"keepdep", true}, {"loading", true}, {"main", true}, {"plain", false}}},
  };
  for (const Case& c : cases) {
    // Opens again whatever the previous case closed, so both cases start with six open rows.
    for (auto& [name, info] : rows) info->LoadAllDependencies();
    Vantor::FileSystemSetting::enableReleaseDepDep = c.depDep;
    Step();  // a fresh mark id
    catalog->AddMainAssetKey("k", "MAIN.assetbundle");
    catalog->ReleaseUnused();
    EXPECT_EQ(OpenRows(), c.open) << "enableReleaseDepDep=" << c.depDep;
  }
  // The setting is static and would otherwise carry over into later tests.
  Vantor::FileSystemSetting::enableReleaseDepDep = false;
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "[release]unload ab:free.assetbundle"));
}

TEST_F(CatalogReleaseTest, GlobalKeysProtectAcrossClearsAndMainKeysDoNot) {
  catalog->AddGlobalAssetKey("g", "free.assetbundle");
  catalog->AddMainAssetKey("k", "main.assetbundle");
  catalog->ClearMainAssetKeys();
  EXPECT_TRUE(catalog->mainAssetKeys().empty());
  catalog->ReleaseUnused();
  EXPECT_TRUE(rows["free"]->IsOpen());
  EXPECT_FALSE(rows["main"]->IsOpen());
}

// The second pass runs in the same frame, so the mark main got from the first pass still protects
// it although its key is gone. After a step the mark is out of date and main closes.
TEST_F(CatalogReleaseTest, TwoPassesInOneFrameShareTheMark) {
  catalog->AddMainAssetKey("k", "main.assetbundle");
  catalog->ReleaseUnused();
  catalog->RemoveMainAssetKey("k");
  catalog->ReleaseUnused();
  EXPECT_TRUE(rows["main"]->IsOpen());
  Step();
  catalog->ReleaseUnused();
  EXPECT_FALSE(rows["main"]->IsOpen());
}

TEST_F(CatalogReleaseTest, ClearMainAssetKeysAfterLoadSceneKeepsTheSceneBundle) {
  catalog->AddMainAssetKey("k", "main.assetbundle");
  // The name is matched in lower case, and LoadScene enters the bundle as a main key under that
  // lower-case file name. The clearing that follows drops "k" but must spare this entry.
  EXPECT_EQ(catalog->LoadScene("Free.AssetBundle"), rows["free"]);
  catalog->ClearMainAssetKeys();
  ASSERT_EQ(catalog->mainAssetKeys().size(), 1u);
  EXPECT_EQ(catalog->mainAssetKeys().begin()->first, "free.assetbundle");
  EXPECT_EQ(catalog->mainAssetKeys().begin()->second, rows["free"]);
}

// Three rows are picked: plain, keepdep and free. Starting the routine closes plain at once.
// Loading keepdep again takes it off the list, so the next step passes over it and closes free in
// the same frame. The final count is therefore 2.
TEST_F(CatalogReleaseTest, SpreadReleaseClosesOneAFrameAndSkipsABundleLoadedAgain) {
  catalog->AddMainAssetKey("k", "main.assetbundle");
  host->StartRoutine(catalog->CoReleaseUnused());
  // First step: the first picked row (plain, in list order after main) closes at once.
  EXPECT_FALSE(rows["plain"]->IsOpen());
  EXPECT_TRUE(rows["keepdep"]->isWaitingRelease);
  EXPECT_NE(rows["keepdep"]->LoadSync(), nullptr);  // loaded again before its turn
  EXPECT_FALSE(rows["keepdep"]->isWaitingRelease);
  EXPECT_TRUE(rows["free"]->IsOpen());
  Step();
  EXPECT_FALSE(rows["free"]->IsOpen());
  Step();
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "release ab releaseCount=2"));
  EXPECT_TRUE(rows["keepdep"]->IsOpen());
  EXPECT_TRUE(rows["loading"]->IsOpen());
}

TEST_F(CatalogReleaseTest, ASpreadReleaseEndsWithItsCatalog) {
  engine::RoutineHandle release = host->StartRoutine(catalog->CoReleaseUnused());
  ASSERT_FALSE(release.IsDone());
  rows.clear();
  catalog.reset();  // its rows go with it, the walk's among them
  Frames(5);
  EXPECT_TRUE(release.IsDone());
  EXPECT_FALSE(log.HasPrefix("release ab releaseCount="));
}

TEST_F(CatalogReleaseTest, LoadSceneCancelsAPendingRelease) {
  host->StartRoutine(catalog->CoReleaseUnused());
  ASSERT_TRUE(rows["free"]->isWaitingRelease);
  catalog->LoadScene("free.assetbundle");
  // Without keys five rows are picked and one closes in a frame, so ten frames are enough to have
  // reached "free" if its release were still pending.
  Frames(10);
  EXPECT_TRUE(rows["free"]->IsOpen());
}

TEST_F(CatalogReleaseTest, UnknownNamesWarnAndDoNothing) {
  catalog->AddMainAssetKey("k", "nothing.assetbundle");
  EXPECT_TRUE(catalog->mainAssetKeys().empty());
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "AssetBundleInfoListMgr find failed:nothing.assetbundle, "));
  EXPECT_EQ(catalog->LoadScene("nothing.assetbundle"), nullptr);
  EXPECT_EQ(catalog->LoadAssetBundleSync("nothing.assetbundle"), nullptr);
  // The task is already finished when it is returned, so a caller waiting on an unknown name gets
  // null and does not hang.
  auto task = catalog->LoadAssetBundleAsync("nothing.assetbundle");
  ASSERT_TRUE(task.IsDone());
  EXPECT_EQ(task.Result(), nullptr);
}

TEST_F(CatalogReleaseTest, LoadsByLowerCasedNameAndUnloadsEverything) {
  EXPECT_EQ(catalog->GetAllLoadedABCount(), 6);
  catalog->UnloadAllAssetBundle();
  EXPECT_EQ(catalog->GetAllLoadedABCount(), 0);
  EXPECT_EQ(catalog->LoadAssetBundleSync("MAIN.assetbundle"), rows["main"]);
  EXPECT_TRUE(rows["plain"]->IsOpen());
  auto task = catalog->LoadAssetBundleAsync("Free.assetbundle");
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }));
  EXPECT_EQ(task.Result(), rows["free"]);
}

TEST_F(BundleRecordTest, UnloadedFileQueueLeavesOutIconSoundAndCachedRows) {
  std::vector<Info*> infos;
  for (int i = 0; i < 5; ++i) infos.push_back(Row("r" + std::to_string(i) + ".assetbundle", MakeBundle("r", std::to_string(i))).get());
  infos[1]->fileType = Info::Icon;
  infos[2]->fileType = Info::Sound;
  // One byte is enough, because the queue looks at whether the cached file is there and not at its
  // content.
  WriteFile(CachePath(*infos[3]), {1});
  EXPECT_EQ(catalog->PopUnloadedFileInfo(), nullptr);
  catalog->CollectUnloadedFiles();
  ASSERT_EQ(catalog->GetUnloadedFileCount(), 2);
  // Collecting again appends without looking for repeats, so the queue holds 0, 4, 0, 4. Removing
  // row 4 takes out its first entry, which leaves 0, 0, 4 for the pops.
  catalog->CollectUnloadedFiles();
  EXPECT_EQ(catalog->GetUnloadedFileCount(), 4);
  catalog->RemoveFromUnloadedFileInfoList(infos[4]);
  EXPECT_EQ(catalog->PopUnloadedFileInfo(), infos[0]);
  EXPECT_EQ(catalog->PopUnloadedFileInfo(), infos[0]);
  EXPECT_EQ(catalog->PopUnloadedFileInfo(), infos[4]);
  EXPECT_EQ(catalog->PopUnloadedFileInfo(), nullptr);
}

}  // namespace
}  // namespace bundle_record_test
