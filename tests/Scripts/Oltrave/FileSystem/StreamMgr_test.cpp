/*
 * Checks the caching rules of the asset facade against a fake stream whose answers and call counts
 * the tests hold. The fixture attaches a facade that installs the fake as it wakes, so the shared
 * pointer to the fake is ready before a test body runs. Tests put assets into the fake's maps, get
 * them through the facade, and read the counters to tell an answer from the cache from a new
 * question to the stream. Asynchronous gets run as routines on the facade and need frames stepped
 * before their result can be read.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

// An active stream whose answers the test sets, counting what it is asked.
class FakeStream : public BaseStream {
 public:
  using BaseStream::GetAsset;
  std::map<std::string, std::shared_ptr<Asset>> assets;
  std::map<std::string, std::shared_ptr<Asset>> asyncAssets;
  int gets = 0, asyncGets = 0, backgroundStarts = 0, removed = 0, cleared = 0;
  bool catalog = true;

  // An entry of another type answers null just like a missing key, and both still count as a get.
  Ref<Asset> GetAsset(std::string key, const Type& type) override {
    ++gets;
    auto it = assets.find(key);
    if (it == assets.end() || !it->second->GetType().Is(type)) return {};
    return Ref<Asset>(it->second.get());
  }
  // Reads its own map and ignores the type, so a test can make the synchronous and asynchronous
  // paths answer differently for one key.
  Task<Ref<Asset>> GetAssetAsync(std::string key, const Type&) override {
    ++asyncGets;
    auto it = asyncAssets.find(key);
    return Task<Ref<Asset>>::FromResult(it == asyncAssets.end() ? Ref<Asset>() : Ref<Asset>(it->second.get()));
  }
  bool IsHaveCatalog() override { return catalog; }
  Routine CoStartBackgroundLoading(std::function<void(AssetBundleListDwnloader&)>) override {
    ++backgroundStarts;
    co_await wait::NextFrame();
  }
  void RemoveMainAsset(std::string) override { ++removed; }
  void ClearMainAssetKeys() override { ++cleared; }
};

class FakeStreamMgr : public StreamMgr {
 public:
  FakeStream* fake = nullptr;

 protected:
  void OnWake() override {
    StreamMgr::OnWake();
    auto stream = std::make_unique<FakeStream>();
    // Taken before the move, which leaves the local pointer empty; the facade owns the stream from
    // then on.
    fake = stream.get();
    InstallStream(std::move(stream));
  }
};

class StreamMgrTest : public EngineTest {
 protected:
  StreamMgrTest() {
    root = SceneObject::Create("GlobalObject");
    mgr = SceneObject::Create("StreamMgr", *root)->Attach<FakeStreamMgr>();
    // Relies on the wake having run inside Attach; before it the pointer is still null.
    fake = mgr->fake;
  }
  std::shared_ptr<TextAsset> Text(const std::string& name, const std::string& text) {
    return std::make_shared<TextAsset>(name, text);
  }
  Ref<SceneObject> root;
  Ref<FakeStreamMgr> mgr;
  // Not owned: it must not be used once the facade is destroyed.
  FakeStream* fake;
};

TEST_F(StreamMgrTest, TheFacadeIsTheSingletonAndAsksTheStreamsOnceForTwoGets) {
  EXPECT_EQ(StreamMgr::Get(), mgr.get());
  fake->assets["cfg"] = Text("cfg", "hello");
  auto a = mgr->GetAsset<TextAsset>("cfg");
  auto b = mgr->TryGetAsset<TextAsset>("cfg");
  EXPECT_EQ(a->text(), "hello");
  EXPECT_EQ(a, b);
  EXPECT_EQ(fake->gets, 1);
}

// The miss itself is cached: three gets ask the stream once and log once. An asset that turns up
// later stays hidden until the keys are cleared, a call that is also passed on to the stream.
TEST_F(StreamMgrTest, AFailureIsCachedLoggedOnceAndAskedAgainAfterClear) {
  EXPECT_TRUE(mgr->GetAsset<TextAsset>("missing") == nullptr);
  EXPECT_TRUE(mgr->GetAsset<TextAsset>("missing") == nullptr);
  EXPECT_TRUE(mgr->TryGetAsset<TextAsset>("missing") == nullptr);
  EXPECT_EQ(fake->gets, 1);
  EXPECT_EQ(log.Count("GetAsset failed:missing"), 1u);
  fake->assets["missing"] = Text("missing", "now here");
  EXPECT_TRUE(mgr->GetAsset<TextAsset>("missing") == nullptr);  // still the cached failure
  mgr->ClearMainAssetKeys();
  EXPECT_EQ(fake->cleared, 1);
  EXPECT_EQ(mgr->GetAsset<TextAsset>("missing")->text(), "now here");
}

// The quiet get caches its miss too, so the key has to be removed before the new asset can be
// seen.
TEST_F(StreamMgrTest, TryGetLogsNothingAndRemoveMainAssetForgetsTheFailure) {
  EXPECT_TRUE(mgr->TryGetAsset<TextAsset>("k") == nullptr);
  EXPECT_FALSE(log.HasPrefix("GetAsset failed:"));
  fake->assets["k"] = Text("k", "v");
  mgr->RemoveMainAsset("k");
  EXPECT_EQ(fake->removed, 1);
  EXPECT_EQ(mgr->TryGetAsset<TextAsset>("k")->text(), "v");
}

// The fake has no such key, so its one get misses and the template comes from the files written
// here, which must exist before the bundle table is loaded. The second get returns the same object
// without asking the stream again.
TEST_F(StreamMgrTest, BuiltinFallbackIsCachedButNotEnteredInTheReverseMap) {
  temp.Write("resources/bundle_assets.txt", "win|Win|prefab|Bundles/ui\n");
  temp.Write("resources/ui/Win.template", R"({"name": "Win"})");
  mgr->LoadBundleAssets();
  auto tmpl = mgr->GetAsset<Template>("win");
  ASSERT_TRUE(tmpl != nullptr);
  EXPECT_EQ(fake->gets, 1);
  EXPECT_EQ(mgr->GetAsset<Template>("win"), tmpl);
  EXPECT_EQ(fake->gets, 1);
  EXPECT_FALSE(mgr->GetPrefabKey(tmpl.get()).has_value());
}

// One template is loaded under two keys and the second get overwrites the first in the reverse
// map. Removing "first" still drops the entry, although it names "second" by then: removal goes by
// the template the key held, not by the key recorded for it.
TEST_F(StreamMgrTest, TemplateReverseMapKeepsTheLaterKeyAndForgetsOnRemove) {
  auto shared = std::make_shared<Template>("T", nlohmann::json{{"name", "T"}});
  fake->assets["first"] = shared;
  fake->assets["second"] = shared;
  mgr->GetAsset<Template>("first");
  mgr->GetAsset<Template>("second");
  EXPECT_EQ(mgr->GetPrefabKey(shared.get()), "second");
  mgr->RemoveMainAsset("first");
  EXPECT_FALSE(mgr->GetPrefabKey(shared.get()).has_value());
}

// The mismatch is answered from the cache: the stream is not asked again, no failure is logged,
// and the text is still there for the next get of the right type.
TEST_F(StreamMgrTest, ACachedObjectOfAnotherTypeGivesNullAndStaysCached) {
  fake->assets["t"] = Text("t", "text");
  mgr->GetAsset<TextAsset>("t");
  EXPECT_TRUE(mgr->GetAsset<Template>("t") == nullptr);
  EXPECT_EQ(mgr->GetAsset<TextAsset>("t")->text(), "text");
  EXPECT_EQ(fake->gets, 1);
  EXPECT_FALSE(log.HasPrefix("GetAsset failed:"));
}

// Mended: an unloaded asset (a text asset freed by the periodic release) is not served dead.
TEST_F(StreamMgrTest, ACachedAssetUnloadedSinceIsLoadedAgain) {
  auto first = Text("t", "one");
  fake->assets["t"] = first;
  EXPECT_EQ(mgr->GetAsset<TextAsset>("t")->text(), "one");
  // The local pointer keeps the object alive, so the facade has to notice the unloaded state, not
  // a vanished object.
  first->Unload();
  fake->assets["t"] = Text("t", "two");
  EXPECT_EQ(mgr->GetAsset<TextAsset>("t")->text(), "two");
  EXPECT_EQ(fake->gets, 2);
}

// The result and flag belong to the caller and must outlive the routine. The flag is set last, so
// whoever waits for it finds the result already written. The key is taken by value because the
// routine may resume after the caller's string is gone.
Routine GetAsync(StreamMgr* mgr, std::string key, Ref<TextAsset>* out, bool* done) {
  *out = co_await mgr->GetAssetAsync<TextAsset>(key);
  *done = true;
}

// Mended: a null from the asynchronous path does not make the key fail for later gets.
TEST_F(StreamMgrTest, AnAsynchronousNullIsNotCached) {
  Ref<TextAsset> got;
  bool done = false;
  mgr->StartRoutine(GetAsync(mgr.get(), "k", &got, &done));
  StepUntil([&] { return done; });
  EXPECT_TRUE(got == nullptr);
  EXPECT_EQ(fake->asyncGets, 1);
  // Added only after the null came back; a cached failure would hide it from the get below.
  fake->assets["k"] = Text("k", "sync");
  EXPECT_EQ(mgr->GetAsset<TextAsset>("k")->text(), "sync");
  EXPECT_FALSE(log.HasPrefix("GetAsset failed:"));
}

// Only the asynchronous map holds the key, so a synchronous get that reached the stream would
// miss; zero gets shows that the cache answered.
TEST_F(StreamMgrTest, AnAsynchronousResultIsCachedAndTheBuiltinStreamIsNotAsked) {
  fake->asyncAssets["a"] = Text("a", "async");
  Ref<TextAsset> got;
  bool done = false;
  mgr->StartRoutine(GetAsync(mgr.get(), "a", &got, &done));
  StepUntil([&] { return done; });
  EXPECT_EQ(got->text(), "async");
  EXPECT_EQ(mgr->GetAsset<TextAsset>("a")->text(), "async");
  EXPECT_EQ(fake->gets, 0);
}

TEST_F(StreamMgrTest, TaskIdsAreNeverReused) {
  EXPECT_EQ(mgr->GetNextAssetTaskId(), 1);
  EXPECT_EQ(mgr->GetNextAssetTaskId(), 2);
  EXPECT_EQ(mgr->GetNextAssetTaskId(), 3);
  // Frees an id in the middle: 3 stays valid, and the next id is 4, not the freed 2.
  mgr->RemoveAssetTaskId(2);
  EXPECT_FALSE(mgr->IsAssetTaskIdExists(2));
  EXPECT_TRUE(mgr->IsAssetTaskIdExists(3));
  EXPECT_EQ(mgr->GetNextAssetTaskId(), 4);
}

// A call while the setting is off does not use up the single start. The three frames give the
// fake's routine, which waits for one, time to end, so the last call is refused even with no load
// running.
TEST_F(StreamMgrTest, BackgroundLoadStartsOnceAndOnlyWhenEnabled) {
  FileSystemSetting::assetBackgroundLoad = false;
  mgr->StartAssetBackgroundLoad(nullptr);
  EXPECT_EQ(fake->backgroundStarts, 0);
  FileSystemSetting::assetBackgroundLoad = true;
  mgr->StartAssetBackgroundLoad(nullptr);
  Frames(3);
  mgr->StartAssetBackgroundLoad(nullptr);
  EXPECT_EQ(fake->backgroundStarts, 1);
}

TEST_F(StreamMgrTest, SceneRoutinesRunOnTheFacadeAndStopWithIt) {
  auto fs = FileSystemMgr::Get();
  ASSERT_NE(fs, nullptr);
  int steps = 0;
  struct R {
    static Routine Count(int* steps) {
      while (true) {
        ++*steps;
        co_await wait::NextFrame();
      }
    }
  };
  auto handle = fs->StartSceneCoroutine(R::Count(&steps));
  ASSERT_FALSE(handle.IsNull());
  Frames(2);
  // The routine runs up to its first wait inside the start, which makes 1, and the two frames add
  // one step each.
  EXPECT_EQ(steps, 3);
  DestroyNow(&mgr->sceneObject());
  EXPECT_TRUE(handle.IsDone());
  // With the facade gone, a start gives a null handle instead of a routine that nobody would step.
  EXPECT_TRUE(fs->StartSceneCoroutine(R::Count(&steps)).IsNull());
}

}  // namespace
