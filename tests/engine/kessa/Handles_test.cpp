// Handles over bundles on disk: assets typed by engine type, raw files, scenes through the engine's
// scene loading, templates spawned; validity, release (twice is harmless) and errors; a synchronous
// load of a bundle that is not on disk fails at once; reference counts on bundles and their
// dependencies decide exactly what unloading frees.
#include <gtest/gtest.h>

#include "KessaTest.h"
#include "engine/core/Scenes.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/core/World.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/ShippedFileList.h"

namespace {

using kessa::AssetType;
using kessa::OpStatus;
using kessa_test::KessaTest;
using kessa_test::TestContent;

// Every test gets the same five bundles, built in memory by the constructor. Nothing reaches the
// disk until a test installs the files and sets up a package, so a test can damage or leave out
// files in between.
class HandlesTest : public KessaTest {
 protected:
  HandlesTest() : content("DefaultPackage", "7") {
    // Goes first because lobby names its index as a dependency. The blob passes its length, 2,
    // because its first byte is zero and a string made from the bare literal would end there,
    // empty.
    common = content.AddBundle("common", {{"common_txt", AssetType::Text, "shared"},
                                          {"blob", AssetType::Binary, std::string("\0\xff", 2)}});
    lobby = content.AddBundle("lobby",
                              {{"GameStart_Lobby_prefab", AssetType::Template,
                                R"({"name":"LobbyRoot","children":[{"name":"Panel"}]})"},
                               {"lobby_txt", AssetType::Text, "lobby"}},
                              {}, {common});
    scenes = content.AddBundle("scenes", {{"Fish", AssetType::Scene, R"({"objects":[{"name":"FishRoot"}]})"},
                                          {"Lobby", AssetType::Scene, R"({"objects":[{"name":"LobbyRoot"}]})"}});
    remote = content.AddBundle("remote", {{"remote_txt", AssetType::Text, "far"}});
    // The literal is split after the escape because E is a hex digit: joined together, the escape
    // would take it in as well and no longer mean the single byte 0x7f.
    code = content.AddRaw("Assembly-Logic", "\x7f" "ELF code image");
  }
  // Installs before the set-up, since the set-up picks up the saved version and checks the files
  // it finds. The remote bundle is left out on purpose: the manifest lists it, but its file is not
  // on disk.
  std::shared_ptr<kessa::Package> Ready() {
    InstallCached(content, {common, lobby, scenes, code});
    return SetUpPackage("DefaultPackage");
  }
  TestContent content;
  // Indexes handed out by content, in the order the bundles were added; BytesOf, CachedFile and
  // the dependency lists take them.
  size_t common, lobby, scenes, remote, code;
};

TEST_F(HandlesTest, AssetsAreTypedByEngineType) {
  auto package = Ready();
  auto text = package->OpenAsset<engine::TextAsset>("common_txt");
  EXPECT_TRUE(text->isValid());
  EXPECT_TRUE(text->isDone());
  EXPECT_EQ(text->progress(), 1.0f);
  EXPECT_EQ(text->error(), "");
  EXPECT_EQ(text->location(), "common_txt");
  ASSERT_TRUE(text->As<engine::TextAsset>());
  EXPECT_EQ(text->As<engine::TextAsset>()->text(), "shared");
  // Asking a valid handle for the wrong type gives null and leaves the handle as it was.
  EXPECT_FALSE(text->As<engine::Template>()) << "the asset is not of that type";

  auto blob = package->OpenAsset("blob");  // any engine asset
  ASSERT_TRUE(blob->asset());
  EXPECT_EQ(blob->As<engine::TextAsset>()->bytes(), (std::vector<uint8_t>{0, 0xff}));

  auto prefab = package->OpenAsset<engine::Template>("GameStart_Lobby_prefab");
  ASSERT_TRUE(prefab->As<engine::Template>()) << prefab->error();

  struct Bad {
    const char* location;
    const engine::Type& type;
    const char* error;
  };
  // The message names both the stored type and the one asked for. Scenes and raw files are refused
  // even for the base Asset type, because they have their own calls, OpenScene and OpenRawFile.
  const Bad cases[] = {
      {"common_txt", engine::Template::StaticType(), "it is a text, not a Template"},
      {"GameStart_Lobby_prefab", engine::TextAsset::StaticType(), "it is a template, not a TextAsset"},
      {"Fish", engine::Asset::StaticType(), "it is a scene, not an asset"},
      {"Assembly-Logic", engine::Asset::StaticType(), "it is a raw, not an asset"},
      {"no_such_key", engine::Asset::StaticType(), "no such location"},
  };
  for (const Bad& c : cases) {
    // A refused load still returns a handle, never null, so callers can read status and error
    // without testing the pointer first.
    auto handle = package->OpenAsset(c.location, c.type);
    EXPECT_EQ(handle->status(), OpStatus::Failed) << c.location;
    EXPECT_FALSE(handle->isValid()) << c.location;
    EXPECT_FALSE(handle->asset()) << c.location;
    // Only part of the text is compared, as the full message also carries the package and the
    // location.
    EXPECT_NE(handle->error().find(c.error), std::string::npos) << handle->error();
  }
  EXPECT_TRUE(logger->Has('W', "no such location")) << "an unknown location is a warning";
}

TEST_F(HandlesTest, ReleaseIsFinalAndHarmlessTwice) {
  auto package = Ready();
  auto text = package->OpenAsset<engine::TextAsset>("common_txt");
  // This reference does not keep the asset alive: it turns null once the bundle is freed, which
  // the checks below rely on.
  engine::Ref<engine::TextAsset> kept = text->As<engine::TextAsset>();
  text->Release();
  text->Release();
  EXPECT_FALSE(text->isValid());
  EXPECT_FALSE(text->asset());
  EXPECT_TRUE(kept) << "the bundle stays open until unreferenced bundles are freed";
  // One load and two releases must end at 0, not -1; a count below zero would hide the next
  // holder.
  EXPECT_EQ(package->BundleHolders("common"), 0);
  package->FreeUnreferenced();
  EXPECT_FALSE(kept);
  EXPECT_FALSE(package->IsBundleOpen("common"));
}

TEST_F(HandlesTest, SpawnBuildsACopyOfTheTemplate) {
  auto package = Ready();
  auto prefab = package->OpenAsset<engine::Template>("GameStart_Lobby_prefab");
  auto first = prefab->Spawn();
  auto second = prefab->Spawn();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Each call builds a new object tree, so changing one copy cannot touch the other.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->name(), "LobbyRoot");
  EXPECT_TRUE(first->FindChild("Panel"));
  auto text = package->OpenAsset("common_txt");
  EXPECT_FALSE(text->Spawn()) << "a text asset spawns nothing";
  prefab->Release();
  // After the release the handle has no template left to copy, so it gives null, while the objects
  // it made before stay.
  EXPECT_FALSE(prefab->Spawn());
  EXPECT_TRUE(first) << "spawned objects live on their own";
}

TEST_F(HandlesTest, SynchronousLoadOfABundleNotOnDiskFailsAtOnce) {
  auto package = Ready();
  // The location is in the manifest, so this fails for want of the file and not as an unknown
  // location. That makes it an error in the log, where the unknown key above was only a warning.
  auto handle = package->OpenAsset("remote_txt");
  EXPECT_TRUE(handle->isDone()) << "no download, no waiting on the main thread";
  EXPECT_EQ(handle->status(), OpStatus::Failed);
  EXPECT_EQ(handle->error(), "package \"DefaultPackage\": cannot load \"remote_txt\": bundle \"remote\" is not on disk; download it first");
  EXPECT_TRUE(logger->Has('E', "bundle \"remote\" is not on disk"));
  // The failed load must not leave a half-opened bundle behind.
  EXPECT_EQ(package->openBundleCount(), 0u);
}

TEST_F(HandlesTest, DependenciesAreHeldAndUnloadingFreesExactlyTheBundlesNobodyHolds) {
  auto package = Ready();
  auto prefab = package->OpenAsset("GameStart_Lobby_prefab");
  ASSERT_TRUE(prefab->asset()) << prefab->error();
  EXPECT_EQ(package->BundleHolders("lobby"), 1);
  EXPECT_EQ(package->BundleHolders("common"), 1) << "a dependency is held with its bundle";
  auto shared = package->OpenAsset("common_txt");
  auto again = package->OpenAsset("common_txt");
  // Three holders: the prefab through its dependency, and the two text handles, each counted
  // although they share one asset.
  EXPECT_EQ(package->BundleHolders("common"), 3);
  EXPECT_EQ(shared->asset(), again->asset()) << "one engine object per asset";

  // Takes away lobby's only holder and brings common from 3 to 2, so the next pass frees lobby
  // alone.
  prefab->Release();
  package->FreeUnreferenced();
  EXPECT_FALSE(package->IsBundleOpen("lobby"));
  EXPECT_TRUE(package->IsBundleOpen("common"));
  EXPECT_TRUE(shared->asset());

  // Common goes from 2 to 1 here and to 0 when the second handle is dropped; only then may it
  // close.
  shared->Release();
  package->FreeUnreferenced();
  EXPECT_TRUE(package->IsBundleOpen("common")) << "the second handle still holds it";
  again.reset();  // dropping a handle releases it
  package->FreeUnreferenced();
  EXPECT_EQ(package->openBundleCount(), 0u);
}

TEST_F(HandlesTest, ForcedUnloadingFreesEverythingAndInvalidatesEveryHandle) {
  auto package = Ready();
  auto prefab = package->OpenAsset("GameStart_Lobby_prefab");
  auto text = package->OpenAsset<engine::TextAsset>("common_txt");
  auto raw = package->OpenRawFile("Assembly-Logic");
  engine::Ref<engine::TextAsset> kept = text->As<engine::TextAsset>();
  // No frame runs before the unload, so this load is still under way when everything is freed. It
  // has to end as failed, or a routine waiting on it would wait forever.
  auto pending = package->OpenAssetAsync("lobby_txt");
  package->UnloadEverything();
  EXPECT_EQ(package->openBundleCount(), 0u);
  EXPECT_FALSE(kept);
  // The list is typed by the base class because the asset and raw handles are reached through
  // different pointer types.
  for (kessa::LoadHandle* h : std::initializer_list<kessa::LoadHandle*>{prefab.get(), text.get(), raw.get()})
    EXPECT_FALSE(h->isValid()) << h->location();
  EXPECT_EQ(pending->status(), OpStatus::Failed);
  EXPECT_FALSE(raw->bytes());
  prefab->Release();  // releasing after the forced unload changes nothing
  auto fresh = package->OpenAsset("common_txt");
  // The late release above must not be charged to the new count: had it taken common to -1, this
  // load would show 0 instead of 1.
  EXPECT_EQ(package->BundleHolders("common"), 1) << "counts start over";
}

TEST_F(HandlesTest, RawFilesGiveBytesAndTextFromTheCacheOrTheShippedFolder) {
  auto package = Ready();
  auto raw = package->OpenRawFile("Assembly-Logic");
  ASSERT_EQ(raw->status(), OpStatus::Succeeded) << raw->error();
  EXPECT_EQ(raw->text(), content.BytesOf(code));
  EXPECT_EQ(raw->bytes()->size(), content.BytesOf(code).size());
  EXPECT_EQ(package->BundleHolders("Assembly-Logic"), 1);
  raw->Release();
  EXPECT_FALSE(raw->text());
  // The name has to be free before the package is set up again, as AddPackage gives null for a
  // name in use.
  kessa::Manager::RemovePackage("DefaultPackage");

  // Not cached, but shipped: read from the read-only folder.
  std::filesystem::remove(CachedFile(content, code));
  // Only the bundle's cached file was removed; the saved manifest and active version remain, so
  // the second set-up knows the same bundles and has to find this one elsewhere.
  content.WriteShipped(shipped, {code});
  kessa::SetupOptions options;
  options.shippedFiles = std::make_shared<kessa::ShippedFileList>();
  auto again = SetUpPackage("DefaultPackage", options);
  auto shippedRaw = again->OpenRawFile("Assembly-Logic");
  ASSERT_EQ(shippedRaw->status(), OpStatus::Succeeded) << shippedRaw->error();
  // The path proves which copy was read, since the bytes would be the same from either place.
  EXPECT_EQ(shippedRaw->path().parent_path(), shipped / "kessu" / "DefaultPackage");
  EXPECT_EQ(shippedRaw->text(), content.BytesOf(code));
  // The bundle of common_txt is cached, so the refusal comes from its type and not from a missing
  // file.
  EXPECT_EQ(again->OpenRawFile("common_txt")->status(), OpStatus::Failed) << "not a raw file";
}

TEST_F(HandlesTest, AsynchronousLoadsCompleteInALaterFrame) {
  auto package = Ready();
  // Two loads with different priorities from one bundle. Even though the files are on disk,
  // neither may be done before a frame has run, and one frame is enough for both.
  auto low = package->OpenAssetAsync<engine::TextAsset>("lobby_txt", 0);
  auto high = package->OpenAssetAsync<engine::Template>("GameStart_Lobby_prefab", 10);
  EXPECT_FALSE(low->isDone());
  EXPECT_TRUE(low->isValid()) << "a loading handle is valid";
  EXPECT_TRUE(low->keepWaiting());
  Step();
  EXPECT_TRUE(high->isDone());
  EXPECT_TRUE(low->isDone());
  EXPECT_EQ(low->As<engine::TextAsset>()->text(), "lobby");
  EXPECT_TRUE(high->As<engine::Template>());
  auto released = package->OpenAssetAsync("lobby_txt");
  released->Release();
  Step();
  EXPECT_FALSE(released->isValid());
  // The two holders are low and high, which are still alive. The third load was released before
  // its frame came, so finishing it must not add a hold that nobody would give back.
  EXPECT_EQ(package->BundleHolders("lobby"), 2) << "a load released while pending holds nothing";
}

// A raw file is read when its bytes are asked for: on disk, its asynchronous handle has nothing
// left to wait for, so a routine awaiting it goes on in the same frame.
TEST_F(HandlesTest, AnAsynchronousRawFileOnDiskIsReadyAtOnceAndOneToDownloadIsNot) {
  auto package = Ready();
  auto raw = package->OpenRawFileAsync("Assembly-Logic");
  EXPECT_EQ(raw->status(), OpStatus::Succeeded) << raw->error();
  EXPECT_FALSE(raw->keepWaiting());
  EXPECT_EQ(raw->text(), content.BytesOf(code));
  raw->Release();
  EXPECT_FALSE(raw->isValid());
  kessa::Manager::RemovePackage("DefaultPackage");

  // With the cached copy gone and no shipped list in the options, the file can only come from a
  // download, so the handle has to stay pending.
  std::filesystem::remove(CachedFile(content, code));
  auto again = SetUpPackage("DefaultPackage");
  auto pending = again->OpenRawFileAsync("Assembly-Logic");
  EXPECT_FALSE(pending->isDone()) << "its bundle has to be downloaded first";
  EXPECT_TRUE(pending->keepWaiting());
  // Bytes asked for too early are null; the call does not block until the download ends.
  EXPECT_FALSE(pending->bytes());
}

TEST_F(HandlesTest, ScenesLoadInSingleModeAndReleaseTheSceneTheyReplace) {
  auto package = Ready();
  auto fish = package->OpenScene("Fish");
  EXPECT_EQ(fish->sceneName(), "Fish");
  EXPECT_FALSE(fish->isDone());
  // Scene loading goes through the engine and takes frames, so the test steps until the handle is
  // done, with a limit that keeps a stuck load from hanging it.
  ASSERT_TRUE(StepUntil([&] { return fish->isDone(); }, 1.0 / 60, 10)) << fish->error();
  EXPECT_EQ(fish->status(), OpStatus::Succeeded) << fish->error();
  EXPECT_EQ(fish->progress(), 1.0f);
  EXPECT_EQ(engine::Scenes::activeSceneName(), "Fish");
  EXPECT_TRUE(engine::SceneObject::FindActive("FishRoot"));
  EXPECT_EQ(package->BundleHolders("scenes"), 1);

  auto lobbyScene = package->OpenScene("Lobby");
  ASSERT_TRUE(StepUntil([&] { return lobbyScene->isDone(); }, 1.0 / 60, 10));
  EXPECT_EQ(engine::Scenes::activeSceneName(), "Lobby");
  EXPECT_FALSE(engine::SceneObject::FindActive("FishRoot"));
  EXPECT_FALSE(fish->isValid()) << "the replaced scene's handle is released";
  // Both scenes live in the same bundle: the new scene adds a holder and the replaced one gives
  // its own back, so the count ends at 1. A count of 2 would mean the old scene leaked its hold.
  EXPECT_EQ(package->BundleHolders("scenes"), 1);

  auto notScene = package->OpenScene("common_txt");
  EXPECT_EQ(notScene->status(), OpStatus::Failed);
  // A failed handle must not keep a waiting routine, and its progress reads 1 so that a loading
  // bar does not stall.
  EXPECT_FALSE(notScene->keepWaiting());
  EXPECT_EQ(notScene->progress(), 1.0f);
}

TEST_F(HandlesTest, ABrokenCachedBundleFailsItsLoadAndIsDeletedForARedownload) {
  InstallCached(content, {common, lobby});
  kessa::SetupOptions options;
  // Needed for the test to reach the load at all: a stricter check would notice the wrong size
  // during the set-up and delete the file there.
  options.checkLevel = 0;  // the low check does not look inside
  // Written after the install, so that it replaces the good file, and before the set-up. The
  // damaged bundle is common, which the prefab needs only as a dependency of lobby.
  TestContent::Write(CachedFile(content, common), "not a bundle at all");
  auto package = SetUpPackage("DefaultPackage", options);
  auto handle = package->OpenAsset("GameStart_Lobby_prefab");
  EXPECT_EQ(handle->status(), OpStatus::Failed);
  EXPECT_NE(handle->error().find("cannot be opened"), std::string::npos) << handle->error();
  EXPECT_FALSE(std::filesystem::exists(CachedFile(content, common)));
  EXPECT_EQ(package->openBundleCount(), 0u) << "nothing stays held after a failed load";
  // Lobby is still cached and intact, so the one file to fetch is common, whose broken copy was
  // deleted.
  EXPECT_EQ(package->DownloadLocations({"GameStart_Lobby_prefab"}, 5, 3, 60)->totalCount(), 1u);
}

}  // namespace
