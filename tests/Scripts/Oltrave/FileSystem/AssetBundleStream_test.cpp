/*
 * Checks the catalog-backed asset stream: loading texts, templates and scenes by key, and the
 * background walk that queues catalog rows for download. A key leads through the index to a bundle
 * name, and from there through the catalog to a cached or downloaded file. CatalogFacade puts the
 * stream in place and can replace it, which must end the loads and routines the old one began.
 * Async work moves on as frames are stepped, so the tests wait with RunUntil() and hold a load
 * pending by stalling the server.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/BundleRecordTest.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleStream.h"
#include "Scripts/Oltrave/FileSystem/BundleAssetInfo.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/Scenes.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"

namespace bundle_record_test {
namespace {

using Vantor::AssetBundleStream;

class CatalogFacade : public Vantor::StreamMgr {
 public:
  // A second catalog stream in place of the first, as the logic module may install one.
  void Replace() { InitMyAsset(); }

 protected:
  // The base wakes first, then the catalog stream is installed. Both must be done by the time
  // Attach() returns, as the fixture reads activeStream() directly after it.
  void OnWake() override {
    Vantor::StreamMgr::OnWake();
    InitMyAsset();
  }
};

// One flag makes the level either a lobby or a fish room; the background load calls its collector
// in the fish room but not in the lobby.
class Level : public engine::Component, public Vantor::ILevelStartor {
 public:
  bool lobby = true;
  bool IsLogin() override { return false; }
  bool IsLobby() override { return lobby; }
  bool IsFish() override { return !lobby; }
  engine::SceneObject* gameObject() override { return &sceneObject(); }
};

// A facade on the catalog stream whose catalog rows are cached bundles: "bundles" holds the index,
// "ui" a text and a template, "scene" a scene, "noscene" no scene.
class AssetBundleStreamTest : public BundleRecordTest {
 protected:
  AssetBundleStreamTest() {
    root = engine::SceneObject::Create("GlobalObject");
    root->KeepAcrossLoads();
    facade = engine::SceneObject::Create("StreamMgr", *root)->Attach<CatalogFacade>();
    // Taken once and not updated by Replace(), so after a replacement it still points at the old
    // stream; tests take what they need from it beforehand.
    stream = dynamic_cast<AssetBundleStream*>(facade->activeStream());
    Vantor::FileSystemMgr::Get();
  }
  ~AssetBundleStreamTest() override { Vantor::ILevelStartor::instance = nullptr; }

  // Unlike Row(), this adds to the stream's own catalog and writes the file to its cache path, so
  // the bundle can open with no request. The returned pointer relies on the catalog keeping the
  // row.
  Info* Cached(const std::string& fileName, const std::vector<uint8_t>& bytes, int fileType = 0) {
    auto info = std::make_shared<Info>();
    info->fileName = fileName;
    info->size = static_cast<int>(bytes.size());
    info->md5 = Md5(bytes);
    info->fileType = static_cast<uint8_t>(fileType);
    info->fileNameWithMd5 = info->GetFileNameWithMd5();
    WriteFile(CachePath(*info), bytes);
    stream->catalogMgr()->AddInfo(info);
    return info.get();
  }
  void AddStandardRows() {
    engine::BinaryWriter index;
    // The columns are the key, the asset name, its type and the bundle name without its extension.
    // The bundle "missing" gets no catalog row at all, and "slow" gets one only from
    // AddStalledSceneRow().
    const std::vector<std::array<std::string, 4>> keys = {
        {"hello_txt", "hello_txt", "txt", "ui"}, {"Win_prefab", "Win_prefab", "prefab", "ui"},
        {"Lobby_scene", "lobby", "scene", "scene"}, {"Broken_scene", "none", "scene", "noscene"},
        {"Lost_txt", "lost", "txt", "missing"}, {"Slow_scene", "slow", "scene", "slow"},
        {"Slow_txt", "slow_txt", "txt", "slow"}};
    index.WriteInt32(static_cast<int32_t>(keys.size()));
    for (const auto& k : keys) {
      Vantor::BundleAssetInfo row{k[0], k[1], k[2], k[3]};
      row.WriteBinary(index);
    }
    engine::BundleWriter bundles;
    bundles.Add("bundle_assets_binary", engine::BundleAssetKind::Text, std::span<const uint8_t>(index.bytes()));
    Cached("bundles.assetbundle", bundles.Build());
    engine::BundleWriter ui;
    ui.Add("hello_txt", engine::BundleAssetKind::Text, std::string("hello from a bundle"));
    ui.Add("Win_prefab", engine::BundleAssetKind::Template, std::string(R"({"name":"Win"})"));
    Cached("ui.assetbundle", ui.Build());
    Cached("scene.assetbundle", MakeBundle("s", "s", "Tamrix_Lobby"));
    Cached("noscene.assetbundle", MakeBundle("n", "n"));
    // Comes last because it reads the index out of the bundles.assetbundle row added above; the
    // keys resolve only from then on.
    stream->LoadBundleAssets();
  }

  // A row of the scene bundle "slow" that is not cached and whose download never ends.
  void AddStalledSceneRow() {
    // One bundle holds both the text and the scene, so a pending text load and a pending scene
    // load can wait on the same download.
    const std::vector<uint8_t> bytes = MakeBundle("slow", "later", "Tamrix_Slow");
    auto info = std::make_shared<Info>();
    info->fileName = "slow.assetbundle";
    info->size = static_cast<int>(bytes.size());
    info->md5 = Md5(bytes);
    info->fileNameWithMd5 = info->GetFileNameWithMd5();
    stream->catalogMgr()->AddInfo(info);
    Serve(*info, bytes);
    server.SetFault(RemotePath(*info), testing_support::Fault::StallAt(0));
  }
  // The rows have a name, a digest and a category but no cached file and nothing served: enough
  // for the walk to queue them, not to download them. The digest comes from the number, so the
  // rows do not share one.
  void AddCommonRows(int from, int count) {
    for (int i = from; i < from + count; ++i) {
      auto info = std::make_shared<Info>();
      info->fileName = "c" + std::to_string(i) + ".assetbundle";
      info->md5 = FakeMd5(i);
      info->fileType = Info::Common;
      stream->catalogMgr()->AddInfo(info);
    }
  }

  engine::Ref<engine::SceneObject> root;
  engine::Ref<CatalogFacade> facade;
  AssetBundleStream* stream = nullptr;
};

TEST_F(AssetBundleStreamTest, TextThroughGetAssetIsNotMainAndThroughGetAssetAsyncIs) {
  AddStandardRows();
  auto text = facade->GetAsset<engine::TextAsset>("hello_txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello from a bundle");
  // A synchronous text load leaves its key out of the main set, while a template load the same way
  // puts it in. The async call below adds the text's key at once, before the load has ended.
  EXPECT_FALSE(stream->catalogMgr()->mainAssetKeys().count("hello_txt"));
  EXPECT_TRUE(facade->GetAsset<engine::Template>("Win_prefab"));
  EXPECT_TRUE(stream->catalogMgr()->mainAssetKeys().count("Win_prefab"));

  auto task = stream->GetAssetAsync<engine::TextAsset>("hello_txt");
  EXPECT_TRUE(stream->catalogMgr()->mainAssetKeys().count("hello_txt"));
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }));
  ASSERT_TRUE(task.Result());
  EXPECT_EQ(task.Result()->text(), "hello from a bundle");
  auto wrongType = stream->GetAssetAsync<engine::Template>("hello_txt");
  ASSERT_TRUE(RunUntil([&] { return wrongType.IsDone(); }));
  EXPECT_FALSE(wrongType.Result());
}

TEST_F(AssetBundleStreamTest, AKeyWithoutARowGivesNothingEverywhere) {
  AddStandardRows();
  EXPECT_FALSE(stream->GetAsset<engine::TextAsset>("nothing"));
  auto exists = stream->IsAssetExistsAsync("nothing");
  ASSERT_TRUE(exists.IsDone());
  EXPECT_FALSE(exists.Result());
  EXPECT_EQ(stream->GetAssetBundleFileInfo("nothing"), nullptr);
  stream->AddMainAssetKey("nothing");
  EXPECT_TRUE(stream->catalogMgr()->mainAssetKeys().empty());
  // The loader returned for an unknown key can still be used: it has nothing to wait for and its
  // progress stays at 0.
  auto loader = stream->LoadSceneAsync("nothing");
  EXPECT_FALSE(loader->keepWaiting());
  EXPECT_FLOAT_EQ(loader->PercentComplete(), 0.0f);
  auto async = stream->GetAssetAsync<engine::TextAsset>("nothing");
  ASSERT_TRUE(async.IsDone());
  EXPECT_FALSE(async.Result());
  // A row whose bundle is not in the catalog: the lookup warns.
  auto lost = stream->IsAssetExistsAsync("Lost_txt");
  EXPECT_FALSE(lost.Result());
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "AssetBundleInfoListMgr find failed:missing.assetbundle, "));
}

TEST_F(AssetBundleStreamTest, SceneLoadsFromItsBundleAndABundleWithoutASceneFails) {
  AddStandardRows();
  auto loader = stream->LoadSceneAsync("Lobby_scene");
  ASSERT_TRUE(RunUntil([&] { return !loader->keepWaiting(); }));
  EXPECT_EQ(engine::Scenes::activeSceneName(), "Tamrix_Lobby");
  // A finished scene load reads 0.7, not 1: 0.5 for the bundle plus 0.2 times a scene progress of
  // 1.
  EXPECT_FLOAT_EQ(loader->PercentComplete(), 0.5f + 0.2f);
  EXPECT_EQ(stream->catalogMgr()->sceneAssetBundle()->fileName, "scene.assetbundle");
  stream->ClearMainAssetKeys();
  EXPECT_EQ(stream->catalogMgr()->mainAssetKeys().size(), 1u);

  // This bundle holds only a text, so there is no scene to load. The waiter is released all the
  // same, and the logged error names the key.
  auto broken = stream->LoadSceneAsync("Broken_scene");
  ASSERT_TRUE(RunUntil([&] { return !broken->keepWaiting(); }));
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "加载场景失败:Broken_scene"));
}

TEST_F(AssetBundleStreamTest, SceneProgressReadsZeroFromTheBundlesOpeningUntilTheSceneLoadStarts) {
  Info* row = Cached("opened.assetbundle", MakeBundle("o", "o", "Tamrix_Opened"));
  // Built by hand instead of by LoadSceneAsync(), so that each stage can be held and read: bundle
  // not open, bundle open, scene loading.
  Vantor::AsyncBundleSceneLoader loader;
  loader.mMainAssetLoader = Info::Share(row);
  EXPECT_FLOAT_EQ(loader.PercentComplete(), 0.5f);  // not open yet, its file whole: half
  ASSERT_NE(row->LoadSync(), nullptr);
  // Progress falls from 0.5 to 0 here, since the bundle is open but mAsyncOP is not set yet;
  // whatever displays it must expect the step back.
  EXPECT_FLOAT_EQ(loader.PercentComplete(), 0.0f);
  loader.mAsyncOP = engine::Scenes::LoadAsync("Tamrix_Opened");
  ASSERT_TRUE(RunUntil([&] { return loader.mAsyncOP->isDone(); }));
  EXPECT_FLOAT_EQ(loader.PercentComplete(), 0.5f + 0.2f * loader.mAsyncOP->progress());
}

TEST_F(AssetBundleStreamTest, LobbyFeedsTheBackgroundDownloaderInCategoryOrder) {
  using T = Info::FileType;
  // The rows go in with equipment first, so the order expected below comes from the categories and
  // not from insertion. The Unknown row is left out of the queue: six rows, five records.
  const std::vector<std::pair<std::string, int>> rows = {{"equip", T::Equipment}, {"fish", T::Fish}, {"room", T::Room},
                                                         {"lobby", T::Lobby},     {"common", T::Common}, {"other", T::Unknown}};
  for (const auto& [name, type] : rows) {
    auto info = std::make_shared<Info>();
    info->fileName = name + ".assetbundle";
    info->md5 = FakeMd5(type);
    info->fileType = static_cast<uint8_t>(type);
    stream->catalogMgr()->AddInfo(info);
  }
  Vantor::ILevelStartor::instance = engine::SceneObject::Create("Level")->Attach<Level>();
  bool collected = false;
  facade->StartAssetBackgroundLoad([&](Vantor::AssetBundleListDwnloader&) { collected = true; });
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "后台下载在2秒后开启"));
  // At a sixtieth of a second each, 150 frames make 2.5 virtual seconds, past the announced delay
  // of two.
  Frames(150);
  ASSERT_NE(stream->backgroundDwnloader(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return !stream->backgroundDwnloader()->IsStarted() && stream->backgroundDwnloader()->recordCount() == 5; }));
  std::vector<std::string> order;
  for (const auto& info : stream->backgroundDwnloader()->records()) order.push_back(info->fileName);
  EXPECT_EQ(order, (std::vector<std::string>{"common.assetbundle", "lobby.assetbundle", "room.assetbundle",
                                             "fish.assetbundle", "equip.assetbundle"}));
  EXPECT_FALSE(collected);
}

TEST_F(AssetBundleStreamTest, FishRoomQueuesItsCategoriesAndCallsTheCollector) {
  Vantor::ILevelStartor::instance = engine::SceneObject::Create("Level")->Attach<Level>();
  dynamic_cast<Level*>(Vantor::ILevelStartor::Get())->lobby = false;
  Vantor::AssetBundleListDwnloader* given = nullptr;
  facade->StartAssetBackgroundLoad([&](Vantor::AssetBundleListDwnloader& d) { given = &d; });
  Frames(150);
  EXPECT_EQ(given, stream->backgroundDwnloader().get());
}

TEST_F(AssetBundleStreamTest, CategoryWalkWaitsAFrameBeforeEveryFiftiethEntry) {
  AddCommonRows(0, 120);
  Vantor::ILevelStartor::instance = engine::SceneObject::Create("Level")->Attach<Level>();
  facade->StartAssetBackgroundLoad(nullptr);
  std::vector<size_t> counts;
  for (int frame = 0; frame < 400; ++frame) {
    Step();
    auto downloader = stream->backgroundDwnloader();
    size_t count = downloader ? downloader->recordCount() : 0;
    if (counts.empty() || counts.back() != count) counts.push_back(count);
    if (count == 120) break;
  }
  // Waiting before entries 50 and 100 leaves 49 and then 99 queued; the other 21 follow with no
  // further wait, 99 + 21 = 120. Only changes are recorded, so frames with equal counts collapse
  // into one value.
  EXPECT_EQ(counts, (std::vector<size_t>{0, 49, 99, 120}));
}

TEST_F(AssetBundleStreamTest, ACatalogLoadDuringTheCategoryWalkMovesNoRowFromUnderIt) {
  AddCommonRows(0, 120);
  Vantor::ILevelStartor::instance = engine::SceneObject::Create("Level")->Attach<Level>();
  facade->StartAssetBackgroundLoad(nullptr);
  // A count of exactly 49 catches the walk in its first wait, with rows still to come.
  ASSERT_TRUE(RunUntil([&] { return stream->backgroundDwnloader() && stream->backgroundDwnloader()->recordCount() == 49; }));
  // The walk waits before its fiftieth row; a second catalog load merges 200 more rows into the
  // map, which moves its storage.
  std::vector<RowSpec> more;
  for (int i = 120; i < 320; ++i) more.emplace_back("c" + std::to_string(i) + ".assetbundle", FakeMd5(i), 1, Info::Common);
  stream->catalogMgr()->LoadCatalogBytes(Encipher(PlainCatalog(more)));
  ASSERT_EQ(stream->catalogMgr()->infoList().size(), 320u);
  // The rows merged during the wait are walked too, 120 + 200 = 320, and the last one added ends
  // up last in the queue.
  ASSERT_TRUE(RunUntil([&] { return stream->backgroundDwnloader()->recordCount() == 320; }, 600));
  EXPECT_EQ(stream->backgroundDwnloader()->records().back()->fileName, "c319.assetbundle");
}

// A catalog load while an asset's bundle downloads gives the bundle's name a new file: the load
// still ends with the asset of the bundle it opened, which its catalog keeps.
TEST_F(AssetBundleStreamTest, ALoadWhoseRowANewerCatalogRenamedGivesTheAssetItOpened) {
  AddStandardRows();
  Info* ui = stream->catalogMgr()->infoList().Find("ui.assetbundle");
  const std::vector<uint8_t> bytes = ReadFile(CachePath(*ui));
  // Removing the file is not enough: the existence cache could still report the digest as present,
  // and no download would start. The bytes are read beforehand so that they can be served.
  std::filesystem::remove(CachePath(*ui));
  stream->catalogMgr()->fileExistCache().RemoveMd5(ui->md5);
  Serve(*ui, bytes);
  auto text = stream->GetAssetAsync<engine::TextAsset>("hello_txt");
  ASSERT_FALSE(text.IsDone());
  // Same name, another digest: the lookup by name now gives a new row, while the load in progress
  // still works on the old one.
  stream->catalogMgr()->LoadCatalogBytes(Encipher(PlainCatalog({RowSpec("ui.assetbundle", FakeMd5(7), 5)})));
  ASSERT_NE(stream->catalogMgr()->infoList().Find("ui.assetbundle"), ui);
  ASSERT_TRUE(RunUntil([&] { return text.IsDone(); }, 600));
  EXPECT_TRUE(ui->IsOpen());
  ASSERT_TRUE(text.Result()) << log.Dump();
  EXPECT_EQ(text.Result()->text(), "hello from a bundle");
}

TEST_F(AssetBundleStreamTest, AReplacedStreamsPendingLoadsEndAsFailed) {
  AddStandardRows();
  AddStalledSceneRow();
  auto scene = stream->LoadSceneAsync("Slow_scene");
  auto text = stream->GetAssetAsync<engine::TextAsset>("Slow_txt");
  Frames(3);
  ASSERT_TRUE(scene->keepWaiting());
  ASSERT_FALSE(text.IsDone());

  // One whose bundle is open already: the replacement comes while its asset loads.
  auto opened = stream->GetAssetAsync<engine::TextAsset>("hello_txt");

  // Replacing ends each of the three pending loads, including the one whose bundle was already
  // open. Without that, callers polling them would go on waiting for a stream no longer in use.
  facade->Replace();
  ASSERT_TRUE(RunUntil([&] { return !scene->keepWaiting() && text.IsDone() && opened.IsDone(); }, 600));
  EXPECT_FALSE(text.Result());
  EXPECT_FALSE(opened.Result());
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "加载场景失败:Slow_scene"));
  EXPECT_NE(engine::Scenes::activeSceneName(), "Tamrix_Slow");
  server.Stop();
}

TEST_F(AssetBundleStreamTest, AStreamReplacedWhileItsCatalogLoadsEndsTheLoadAndItsBackgroundRoutine) {
  AddCommonRows(0, 120);
  // The name carries the channel and version that the base fixture writes to its resource files,
  // debug and 1.0.0. Stalling this path keeps LoadFileSystem() unfinished until the replacement.
  const std::string digestPath = "/asset/debug_1.0.0_FileSystemMd5.zomt";
  server.AddFile(digestPath, FakeMd5(1));
  server.SetFault(digestPath, testing_support::Fault::StallAt(0));
  engine::RoutineHandle load = facade->StartRoutine(stream->LoadFileSystem());
  Vantor::ILevelStartor::instance = engine::SceneObject::Create("Level")->Attach<Level>();
  facade->StartAssetBackgroundLoad(nullptr);
  ASSERT_TRUE(RunUntil([&] { return stream->backgroundDwnloader() && stream->backgroundDwnloader()->recordCount() == 49; }));
  ASSERT_FALSE(load.IsDone());
  const std::shared_ptr<Vantor::AssetBundleListDwnloader> downloader = stream->backgroundDwnloader();

  facade->Replace();
  ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }, 600));
  // Enough frames for a walk that had survived to pass its next wait and raise the count above 49.
  Frames(200);
  EXPECT_FALSE(log.HasPrefix("Load catalog use time:"));  // the line goes on with the time taken
  // The walk and the routine ended with their stream: no more rows, no download started.
  EXPECT_EQ(downloader->recordCount(), 49u);
  EXPECT_FALSE(downloader->IsStarted());
  server.Stop();
}

TEST_F(AssetBundleStreamTest, DownloadersAndNames) {
  EXPECT_EQ(stream->GetABDwnloader("g"), stream->GetABDwnloader("g"));
  EXPECT_NE(stream->GetABDwnloader("g"), stream->GetABDwnloader("h"));
  EXPECT_NE(stream->GetDwnloader(), stream->GetDwnloader());
  EXPECT_NE(stream->GetStartDwnloader(), stream->GetStartDwnloader());
  // An empty name stays empty instead of being hashed. Other names are lowercased first, so ABC
  // gives the digest of abc.
  EXPECT_EQ(AssetBundleStream::GetIconStreamName(""), "");
  EXPECT_EQ(AssetBundleStream::GetIconStreamName("ABC"), Vantor::BaseUtil::MD5Service("abc"));
  EXPECT_EQ(AssetBundleStream::Path("x/y"), writable.string() + "/x/y.assetbundle");
  EXPECT_EQ(stream->GetNetCheckUrl()->rfind(server.Url("/asset/debug_1.0.0_FileSystemMd5.zomt?timestamp="), 0), 0u);
  EXPECT_TRUE(stream->IsHaveCatalog());
}

}  // namespace
}  // namespace bundle_record_test
