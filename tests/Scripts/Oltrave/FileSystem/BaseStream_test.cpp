/*
 * Checks what a stream answers when it overrides little or nothing, and how the builtin resources
 * stream finds assets through its text index. The asynchronous defaults are awaited in routines on
 * a host component, because their answers arrive only as frames run. Those routines write their
 * findings through pointers into the test's locals, which must outlive them.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/BaseStream.h"
#include "Scripts/Oltrave/FileSystem/ResourcesStream.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/player/Time.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

// Overrides only the typed get, and remembers what it was asked.
class OnlyGet : public BaseStream {
 public:
  using BaseStream::GetAsset;
  std::string asked;
  const Type* askedType = nullptr;
  TextAsset answer{"answer", "lua"};
  Ref<Asset> GetAsset(std::string key, const Type& type) override {
    asked = key;
    askedType = &type;
    // Points at a member, so the answer is good only as long as this stream lives.
    return Ref<Asset>(&answer);
  }
};

class Host : public Component {};

Routine Collect(BaseStream* stream, bool* exists, bool* gotNull, long long* doneFrame) {
  *exists = co_await stream->IsAssetExistsAsync("any/key");
  auto asset = co_await stream->GetAssetAsync<TextAsset>("x");
  *gotNull = asset == nullptr;
  *doneFrame = Time::frameCount();
}

class BaseStreamTest : public EngineTest {};

TEST_F(BaseStreamTest, DefaultsAnswerNullFalseOrEmptyAndTheTasksWaitBeforeAnswering) {
  BaseStream stream;
  EXPECT_EQ(stream.GetAllVersion(), "");
  EXPECT_FALSE(stream.GetNetCheckUrl().has_value());
  EXPECT_FALSE(stream.IsHaveCatalog());
  EXPECT_EQ(stream.LoadSceneAsync("s"), nullptr);
  EXPECT_EQ(stream.GetSpecialStreamName("k/"), "k/");
  EXPECT_TRUE(stream.GetAsset<TextAsset>("k") == nullptr);
  EXPECT_EQ(stream.GetStartDwnloader(), nullptr);
  bool exists = false, gotNull = false;
  long long doneFrame = -1;
  auto host = SceneObject::Create("h")->Attach<Host>();
  auto routine = host->StartRoutine(Collect(&stream, &exists, &gotNull, &doneFrame));
  // The routine is still held at its first await, so nothing has been written yet.
  EXPECT_FALSE(exists);
  StepUntil([&] { return routine.IsDone(); }, 0.0005);
  // The default says that any key exists, so a true from a stream without its own check proves
  // nothing about the key.
  EXPECT_TRUE(exists);
  EXPECT_TRUE(gotNull);
  EXPECT_GE(doneFrame, 2);  // each answer came after its own wait
}

Routine AwaitDefaults(BaseStream* stream, std::vector<long long>* frames) {
  // Awaiting a default routine costs the caller one frame, even though there is no work to do.
  co_await stream->LoadFileSystem();
  frames->push_back(Time::frameCount());
  co_await stream->CoStartBackgroundLoading(nullptr);
  frames->push_back(Time::frameCount());
}

TEST_F(BaseStreamTest, DefaultRoutinesEndOneFrameLaterAndTheirCallerGoesOnThen) {
  BaseStream stream;
  auto host = SceneObject::Create("h")->Attach<Host>();
  auto handle = host->StartRoutine(stream.LoadFileSystem());
  EXPECT_FALSE(handle.IsDone());
  Step();
  EXPECT_TRUE(handle.IsDone());

  std::vector<long long> frames;
  host->StartRoutine(AwaitDefaults(&stream, &frames));
  Frames(3);
  // One frame had already run before the routine started, so the first await ends in frame 2 and
  // the second in frame 3.
  EXPECT_EQ(frames, (std::vector<long long>{2, 3}));
}

TEST_F(BaseStreamTest, LuaAssetAsksTheTypedGetForTheKeyWithBytesSuffix) {
  OnlyGet stream;
  auto lua = stream.GetLuaAsset("script/main");
  EXPECT_EQ(stream.asked, "script/main_bytes");
  // Types are compared by address, as StaticType() gives a reference to the type's one object.
  EXPECT_EQ(stream.askedType, &TextAsset::StaticType());
  EXPECT_EQ(lua->text(), "lua");
}

TEST_F(BaseStreamTest, CheckStreamNameRemovesOneFinalSlash) {
  struct Case {
    std::string in, out;
  } cases[] = {{"a/b//", "a/b/"}, {"a/b/", "a/b"}, {"a/b", "a/b"}, {"", ""}};
  for (auto& c : cases) {
    // CheckStreamName edits its argument in place, so each case is copied to keep the input for
    // the failure message.
    std::string s = c.in;
    BaseStream::CheckStreamName(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST_F(BaseStreamTest, SceneLoaderKeepsWaitingUntilFinished) {
  struct Loader : AsyncSceneLoader {
    // A concrete loader reports its end by setting this flag. The progress is separate and does
    // not tell a waiting caller to go on.
    void Finish() { mLoadFinished = true; }
  } loader;
  EXPECT_TRUE(loader.keepWaiting());
  EXPECT_EQ(loader.PercentComplete(), 0.0f);
  loader.Finish();
  EXPECT_FALSE(loader.keepWaiting());
}

TEST_F(BaseStreamTest, BuiltinStreamMapsKeysThroughTheIndexWithTheRootRemoved) {
  // The first folder is cut from the bundle path and the asset name added: lobby_bg becomes
  // ui/lobby/bg, found as bg.txt. The second row has stray blanks and a carriage return that must
  // be trimmed, and the third points at a resource that is never written.
  temp.Write("resources/bundle_assets.txt",
             "lobby_bg|bg|txt|Bundles/ui/lobby\n"
             " window_prefab|Window|prefab|Bundles/ui/windows \r\n"
             "gone|nothing|txt|Bundles/none\n");
  temp.Write("resources/ui/lobby/bg.txt", "background");
  temp.Write("resources/ui/windows/Window.template", R"({"name": "Window"})");
  ResourcesStream stream;
  EXPECT_TRUE(stream.GetAsset<TextAsset>("lobby_bg") == nullptr);  // no index before LoadBundleAssets
  stream.LoadBundleAssets();
  EXPECT_EQ(stream.GetAsset<TextAsset>("lobby_bg")->text(), "background");
  EXPECT_TRUE(stream.GetAsset<Template>("window_prefab") != nullptr);
  EXPECT_TRUE(stream.GetAsset<Template>("lobby_bg") == nullptr);  // a text is no template
  EXPECT_TRUE(stream.GetAsset<TextAsset>("gone") == nullptr);
  EXPECT_TRUE(stream.GetAsset<TextAsset>("unknown") == nullptr);
}

TEST_F(BaseStreamTest, BuiltinStreamWithoutAnIndexResourceAnswersNull) {
  ResourcesStream stream;
  stream.LoadBundleAssets();
  EXPECT_NE(stream.bundleAssets(), nullptr);
  EXPECT_EQ(stream.bundleAssets()->size(), 0u);
  // A missing index counts as an empty one, not as an error, so nothing is logged.
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
