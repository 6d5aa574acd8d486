// Scene loads through the package stream: a scene of the default package replaces the active one
// (its level starter then brings in the lobby's start template), the empty key, a location that is
// not there, and a stream whose default package is not set up yet.
#include <gtest/gtest.h>

#include "KessaStreamTest.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMark.h"
#include "engine/core/Scenes.h"

using namespace engine;
using namespace Vantor;
using kessa_stream_test::KessaStreamTest;
using Pelmo::Framework::Asset::AssetRefMark;

namespace {

// The stream is not made ready here, because some cases need it without a default package; the
// others call Ready themselves.
class KessaStreamSceneTest : public KessaStreamTest {
 protected:
  KessaStream stream{false};
};

TEST_F(KessaStreamSceneTest, ASceneByKeyReplacesTheActiveOneAndItsStarterSpawnsTheLobby) {
  ASSERT_NO_FATAL_FAILURE(Ready(stream));
  // Not kept across loads, so it disappears with the old scene; the reference then tests false,
  // which is how the replacement is seen below.
  auto old = SceneObject::Create("OldSceneObject");
  std::shared_ptr<AsyncSceneLoader> loader = stream.LoadSceneAsync("Tamrix_Lobby");
  ASSERT_TRUE(loader);
  // The loader comes back before the load has finished, so a caller has to keep running frames
  // until the wait ends.
  EXPECT_TRUE(loader->keepWaiting());
  EXPECT_LT(loader->PercentComplete(), 1.0f);
  ASSERT_TRUE(RunUntil([&] { return !loader->keepWaiting(); })) << log.Dump();
  EXPECT_EQ(loader->PercentComplete(), 1.0f);
  EXPECT_TRUE(log.Has("Scene name is Tamrix_Lobby"));
  EXPECT_EQ(log.CountPrefix("Scene load failed:"), 0u);
  EXPECT_EQ(Scenes::activeSceneName(), "Tamrix_Lobby");
  EXPECT_FALSE(old) << "single mode: the old scene's objects are gone";
  EXPECT_TRUE(stream.loadedAssetHandles().empty()) << "scenes are not recorded under keys";
  EXPECT_TRUE(stream.mainAssetKeys().empty());

  // The scene's level starter ran on its first frame.
  Frames(2);
  EXPECT_TRUE(SceneObject::FindActive("AOT_LevelStartor"));
  EXPECT_TRUE(log.Has("AOT_LevelStartor Start:Lobby"));
  auto lobby = SceneObject::FindActive("LobbyStart");
  ASSERT_TRUE(lobby) << log.Dump();
  auto mark = lobby->Find<AssetRefMark>();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->Address(), "GameStart_Lobby_prefab");
  EXPECT_TRUE(mark->AssetHandle()->isValid());
  // The mark on the spawned object keeps the handle, so the bundle's holder lives as long as the
  // object: destroying it takes the count from 1 to 0 without any call to the stream.
  EXPECT_EQ(stream.defaultPackage()->BundleHolders("lobby"), 1);
  DestroyNow(lobby);
  EXPECT_EQ(stream.defaultPackage()->BundleHolders("lobby"), 0);
}

TEST_F(KessaStreamSceneTest, TheEmptyKeyFinishesTheLoaderBeforeItIsReturned) {
  // The empty key is refused before any package is needed, so this works without Ready. Progress
  // stays at 0, which tells this end from a finished load.
  std::shared_ptr<AsyncSceneLoader> loader = stream.LoadSceneAsync("");
  ASSERT_TRUE(loader);
  EXPECT_FALSE(loader->keepWaiting());
  EXPECT_EQ(loader->PercentComplete(), 0.0f);
  EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{"Scene info not found:"});
}

TEST_F(KessaStreamSceneTest, AFailedLoadEndsTheWaitAndLogsTheHandlesError) {
  ASSERT_NO_FATAL_FAILURE(Ready(stream));
  const std::string active = Scenes::activeSceneName();
  // Two ways to fail: the first location does not exist, the second exists but is a template and
  // not a scene.
  for (const char* key : {"no_such_scene", "Win_prefab"}) {
    log.Clear();
    // The cast gives access to sceneHandle. It is unchecked, so it relies on LoadSceneAsync
    // creating this loader type for a non-empty key.
    auto loader = std::static_pointer_cast<AsyncKessaSceneLoader>(stream.LoadSceneAsync(key));
    ASSERT_TRUE(RunUntil([&] { return !loader->keepWaiting(); })) << key;
    ASSERT_TRUE(loader->sceneHandle) << key;
    EXPECT_EQ(loader->PercentComplete(), 0.0f) << key;
    EXPECT_TRUE(log.Has(std::string("Scene name is ") + key)) << key;
    const std::string failed = std::string("Scene load failed:") + key + ", error: " + loader->sceneHandle->error();
    EXPECT_FALSE(loader->sceneHandle->error().empty()) << key;
    EXPECT_TRUE(log.Has(LogLevel::Error, failed)) << log.Dump();
    // A failed load leaves the active scene in place.
    EXPECT_EQ(Scenes::activeSceneName(), active) << key;
  }
}

TEST_F(KessaStreamSceneTest, BeforeTheDefaultPackageExistsALoadFailsWithAReason) {
  // Ready is left out on purpose: the load has to end with an error instead of waiting for a
  // package that nobody sets up.
  auto loader = std::static_pointer_cast<AsyncKessaSceneLoader>(stream.LoadSceneAsync("Tamrix_Lobby"));
  ASSERT_TRUE(RunUntil([&] { return !loader->keepWaiting(); }));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Scene load failed:Tamrix_Lobby, error: the default package is not set up yet"))
      << log.Dump();
}

TEST_F(KessaStreamSceneTest, WithoutTheRootTheLoaderEndsAtOnceInsteadOfWaitingForever) {
  // Destroying the root takes the FileSystemMgr with it, so there is nothing left to run the
  // load's routine. The loader must then be finished on return, or a caller polling keepWaiting
  // would never get out.
  DestroyNow(root);
  auto loader = stream.LoadSceneAsync("Tamrix_Lobby");
  EXPECT_FALSE(loader->keepWaiting());
  EXPECT_TRUE(log.HasPrefix("LoadSceneAsync: no FileSystemMgr")) << log.Dump();
}

}  // namespace
