// The package stream's request side against a set-up default package: handles recorded per key,
// the text-asset rule, the main and global key sets and what a level change releases, seen in the
// package's own reference counts.
#include <gtest/gtest.h>

#include "KessaStreamTest.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"

using namespace engine;
using namespace Vantor;
using kessa_stream_test::KessaStreamTest;

namespace {

// Every case starts with the packages set up and the default package's bundles on disk, so
// synchronous loads can finish without a download and holder counts start from a known state.
class KessaStreamReleaseTest : public KessaStreamTest {
 protected:
  // A fatal assertion inside Ready only leaves Ready; the wrapper makes it fatal here too, and the
  // test body is then not run.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Ready(stream)); }

  kessa::Package& package() { return *stream.defaultPackage(); }
  // Points into the stream's own map, so the result must not be kept across a call that removes
  // the key; the tests look it up afresh each time.
  const KessaStream::HandleInfo* Info(const std::string& key) const {
    auto it = stream.loadedAssetHandles().find(key);
    return it == stream.loadedAssetHandles().end() ? nullptr : &it->second;
  }
  bool IsMain(const std::string& key) const { return stream.mainAssetKeys().count(key) > 0; }

  KessaStream stream{false};
};

TEST_F(KessaStreamReleaseTest, ATextGetRecordsOneHandleThatIsAlreadyReleased) {
  Ref<TextAsset> text = stream.GetAsset<TextAsset>("hello_txt");
  ASSERT_TRUE(text) << log.Dump();
  EXPECT_EQ(text->text(), "hello from the package");
  EXPECT_TRUE(IsMain("hello_txt"));
  ASSERT_TRUE(Info("hello_txt"));
  ASSERT_EQ(Info("hello_txt")->handleList.size(), 1u);
  // The handle stays in the list although it is released, and the text read above remains usable.
  // The bundle therefore counts no holder while the key is still recorded.
  EXPECT_FALSE(Info("hello_txt")->handleList[0]->isValid());
  EXPECT_TRUE(Info("hello_txt")->handleTimeDic.empty());  // the stream's recording keeps no times
  EXPECT_EQ(package().BundleHolders("config"), 0);

  stream.RemoveMainAsset("hello_txt");
  // Nothing is left to release, so no line is logged, but the key is still dropped from both
  // collections.
  EXPECT_EQ(log.CountPrefix("kessa RemoveMainAsset:"), 0u);
  EXPECT_FALSE(Info("hello_txt"));
  EXPECT_FALSE(IsMain("hello_txt"));
}

TEST_F(KessaStreamReleaseTest, ThreeTemplateGetsKeepThreeHandlesAndRemoveReleasesEachOnce) {
  // Each get opens a handle of its own instead of reusing the recorded one, so the bundle ends up
  // with three holders and needs three releases.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stream.GetAsset<Template>("Win_prefab")) << log.Dump();
  ASSERT_TRUE(Info("Win_prefab"));
  EXPECT_EQ(Info("Win_prefab")->handleList.size(), 3u);
  EXPECT_EQ(package().BundleHolders("ui"), 3);
  EXPECT_TRUE(log.texts().empty()) << "the managed path logs nothing of its own\n" << log.Dump();

  stream.RemoveMainAsset("Win_prefab");
  // One line per handle released, not per key.
  EXPECT_EQ(log.Count("kessa RemoveMainAsset:Win_prefab"), 3u);
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(package().BundleHolders("ui"), 0);
  EXPECT_FALSE(Info("Win_prefab"));
  EXPECT_FALSE(IsMain("Win_prefab"));
  stream.RemoveMainAsset("Win_prefab");  // forgotten: nothing more to release
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(KessaStreamReleaseTest, HandlesReleasedByTheirCallerAreSkippedWithoutALine) {
  AssetHandle early = stream.LoadAssetSync<Template>("Win_prefab");
  // The synchronous and the asynchronous load record under the same key, so the entry holds two
  // handles, and only this one is still valid at the removal.
  AssetHandle kept = stream.LoadAssetAsync<Template>("Win_prefab");
  ASSERT_TRUE(RunUntil([&] { return kept->isDone(); }));
  early->Release();
  EXPECT_EQ(package().BundleHolders("ui"), 1);
  stream.RemoveMainAsset("Win_prefab");
  EXPECT_EQ(log.Count("kessa RemoveMainAsset:Win_prefab"), 1u);
  EXPECT_FALSE(kept->isValid());
}

TEST_F(KessaStreamReleaseTest, AMissingKeyIsRecordedAndMadeMainWithOneErrorLine) {
  // A failed load still returns a handle, which carries the error. It is recorded like a good one,
  // so callers have to check error() and not just the handle.
  AssetHandle handle = stream.LoadAssetSync<Template>("nothing_here");
  ASSERT_TRUE(handle);
  EXPECT_FALSE(handle->error().empty());
  EXPECT_EQ(log.Count("LoadAssetSync error: nothing_here"), 1u);
  EXPECT_TRUE(IsMain("nothing_here"));
  ASSERT_TRUE(Info("nothing_here"));
  EXPECT_EQ(Info("nothing_here")->handleList.front(), handle);

  log.Clear();
  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and could not share one braced list.
  for (auto* load : {+[](KessaStream& s) { return s.LoadAssetSync("gone_a"); },
                     +[](KessaStream& s) { return s.LoadAssetAsync("gone_b"); },
                     +[](KessaStream& s) { return s.LoadAssetAsync<Template>("gone_c"); }})
    EXPECT_TRUE(load(stream));
  EXPECT_EQ(log.CountPrefix("LoadAssetSync error: "), 0u) << "only the typed synchronous load logs";
  for (const char* key : {"gone_a", "gone_b", "gone_c"}) {
    EXPECT_TRUE(IsMain(key)) << key;
    EXPECT_TRUE(Info(key)) << key;
  }
  EXPECT_FALSE(stream.GetAsset<Template>("gone_d"));
  EXPECT_FALSE(stream.GetAsset<TextAsset>("gone_e"));
  EXPECT_EQ(log.Count("LoadAssetSync error: gone_e"), 1u);
  // The log was cleared after the first key, so the single line is that of gone_e: a missing text
  // is logged, a missing template is not.
  EXPECT_EQ(log.CountPrefix("LoadAssetSync error: "), 1u);
}

TEST_F(KessaStreamReleaseTest, RemovingAMainKeyThatWasNeverLoadedChangesNothing) {
  stream.AddMainAssetKey("only_named");
  stream.AddMainAssetKey("only_named");
  stream.RemoveMainAsset("only_named");
  // Removal goes by the recorded handles, so a key without any stays a main key. The double add
  // leaves one entry.
  EXPECT_TRUE(IsMain("only_named"));
  EXPECT_EQ(stream.mainAssetKeys().size(), 1u);
}

TEST_F(KessaStreamReleaseTest, ALevelChangeKeepsOnlyTheGlobalKeysHandles) {
  stream.AddGlobalAssetKey("Common_prefab");
  ASSERT_TRUE(stream.GetAsset<Template>("Common_prefab"));
  ASSERT_TRUE(stream.GetAsset<Template>("Win_prefab"));
  ASSERT_TRUE(stream.GetAsset<Template>("GameStart_Lobby_prefab"));
  ASSERT_TRUE(stream.GetAsset<TextAsset>("hello_txt"));

  stream.ClearMainAssetKeys();
  EXPECT_TRUE(stream.mainAssetKeys().empty());
  EXPECT_EQ(package().BundleHolders("ui"), 1) << "clearing the keys touches no handle";
  log.Clear();

  stream.LevelStartReleaseUnused();
  // Four keys are recorded and no main key is left, so only the global one is kept: 3 removed, 1
  // left. The text key counts among the three although its handle was released long before.
  EXPECT_TRUE(log.Has("Kessu ClearMainAssetKeys:remove=3, left=1")) << log.Dump();
  EXPECT_EQ(package().BundleHolders("global"), 1);
  for (const char* bundle : {"ui", "lobby", "config"}) {
    EXPECT_EQ(package().BundleHolders(bundle), 0) << bundle;
    EXPECT_FALSE(package().IsBundleOpen(bundle)) << bundle << ": unreferenced bundles are freed";
  }
  EXPECT_TRUE(package().IsBundleOpen("global"));
  EXPECT_EQ(stream.loadedAssetHandles().size(), 1u);
  EXPECT_TRUE(Info("Common_prefab"));

  // The keys loaded after the clear are the new level's main keys and survive the next release.
  ASSERT_TRUE(stream.GetAsset<Template>("Win_prefab"));
  log.Clear();
  stream.LevelStartReleaseUnused();
  // Win_prefab is a main key again and Common_prefab is global, so nothing is removed and no line
  // appears.
  EXPECT_EQ(log.CountPrefix("Kessu ClearMainAssetKeys:"), 0u);
  EXPECT_EQ(package().BundleHolders("ui"), 1);
}

TEST_F(KessaStreamReleaseTest, AReleaseWithNothingToRemoveStillFreesUnreferencedBundles) {
  ASSERT_TRUE(stream.GetAsset<TextAsset>("hello_txt"));  // its handle is released at once
  ASSERT_TRUE(stream.GetAsset<Template>("Win_prefab"));
  // Losing its last holder does not close a bundle; it stays open until the next release pass.
  EXPECT_TRUE(package().IsBundleOpen("config"));
  stream.LevelStartReleaseUnused();
  EXPECT_EQ(log.CountPrefix("Kessu ClearMainAssetKeys:"), 0u);
  EXPECT_FALSE(package().IsBundleOpen("config"));
  EXPECT_TRUE(package().IsBundleOpen("ui"));
}

TEST_F(KessaStreamReleaseTest, AsynchronousGetsCompleteWithNothingAndRecordNothing) {
  // The asset exists and is on disk, yet the task is already done on return and its result is
  // empty. Code that needs the asset has to use one of the loads that return a handle, or the
  // synchronous get.
  auto task = stream.GetAssetAsync<Template>("Win_prefab");
  ASSERT_TRUE(task.IsDone());
  EXPECT_FALSE(task.Result());
  EXPECT_TRUE(stream.loadedAssetHandles().empty());
  EXPECT_TRUE(stream.mainAssetKeys().empty());
}

TEST_F(KessaStreamReleaseTest, LuaTextsAreTheKeyWithBytesAndTheAddressTestAsksTheDefaultPackage) {
  // "hello" is looked up as "hello_bytes". The package holds only "hello_txt", so the load fails,
  // but the derived key still becomes a main key.
  EXPECT_FALSE(stream.GetLuaAsset("hello"));
  EXPECT_EQ(log.Count("LoadAssetSync error: hello_bytes"), 1u);
  EXPECT_TRUE(IsMain("hello_bytes"));
  EXPECT_TRUE(stream.CheckAddressValid("Win_prefab"));
  // The whole address has to match; a prefix of an existing one is not enough.
  EXPECT_FALSE(stream.CheckAddressValid("Win"));
}

}  // namespace
