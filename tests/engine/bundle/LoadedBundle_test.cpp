/*
 * Loads typed assets and scenes from a bundle on disk and follows what becomes of them when the
 * bundle is unloaded. Each test writes its own file through the fixture, opens it with
 * LoadFromFile and asks for assets by name and type. Immediate and asynchronous calls are
 * compared: the asynchronous ones are finished by Step, which runs a frame, or by waiting on the
 * operation. The references obtained from a bundle show whether its objects are still alive.
 */
#include <gtest/gtest.h>

#include "engine/bundle/BundleAssetRequest.h"
#include "engine/bundle/BundleUnloadOperation.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/bundle/LoadedBundle.h"
#include "engine/core/Scenes.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "support/EngineTest.h"

namespace {

class LoadedBundleTest : public testing_support::EngineTest {
 protected:
  // Builds one asset of each of three kinds and puts the given number of filler bytes in front, so
  // the bundle starts at exactly that offset in the file. With no padding it starts at byte 0.
  std::filesystem::path Write(const std::string& name, size_t padding = 0) {
    engine::BundleWriter writer;
    writer.Add("note_txt", engine::BundleAssetKind::Text, std::string("hello"));
    writer.Add("Win_prefab", engine::BundleAssetKind::Template, std::string(R"({"name":"Win"})"));
    writer.Add("Assets/Scenes/Tamrix_Lobby.scene", engine::BundleAssetKind::Scene, std::string(R"({"objects":[{"name":"Lobby"}]})"));
    std::vector<uint8_t> bytes(padding, 0x11);
    auto built = writer.Build();
    bytes.insert(bytes.end(), built.begin(), built.end());
    // The string is made from a pair of iterators because the bundle contains zero bytes, which
    // would end a string built from a plain character pointer.
    return temp.Write(name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(LoadedBundleTest, LoadsTypedAssetsOnceAndListsScenePaths) {
  auto bundle = engine::LoadedBundle::LoadFromFile(Write("b.ab"));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"Assets/Scenes/Tamrix_Lobby.scene"});
  auto text = bundle->LoadAsset<engine::TextAsset>("note_txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello");
  // The second load returns the very same object, so callers that ask for one name share one
  // instance.
  EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("note_txt").get(), text.get());
  EXPECT_TRUE(bundle->LoadAsset<engine::Template>("Win_prefab"));
  // The name exists but the type does not match, so the result is null and no conversion is
  // attempted. Asking for the base type Asset, as below, does accept the template.
  EXPECT_FALSE(bundle->LoadAsset<engine::Template>("note_txt"));
  EXPECT_FALSE(bundle->LoadAsset<engine::TextAsset>("Win_prefab"));
  EXPECT_TRUE(bundle->LoadAsset("Win_prefab", engine::Asset::StaticType()));
  // Drops the folders and the extension, leaving the name under which the scene is looked up.
  EXPECT_EQ(engine::LoadedBundle::SceneNameOfPath("Assets/Scenes/Tamrix_Lobby.scene"), "Tamrix_Lobby");
}

TEST_F(LoadedBundleTest, OpensAtAByteOffset) {
  auto bundle = engine::LoadedBundle::LoadFromFile(Write("o.ab", 333), 333);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("note_txt")->text(), "hello");
  std::string error;
  // Read from byte 0, the file begins with 333 filler bytes, so the open fails on the magic,
  // returns null and fills in the reason.
  EXPECT_EQ(engine::LoadedBundle::LoadFromFile(Write("p.ab", 333), 0, &error), nullptr);
  EXPECT_NE(error.find("magic"), std::string::npos) << error;
}

TEST_F(LoadedBundleTest, ScenesLoadByNameWhileTheBundleIsOpen) {
  auto bundle = engine::LoadedBundle::LoadFromFile(Write("s.ab"));
  // The bundle stores the scene under its full path, yet it is found by its short name, and only
  // until the bundle is unloaded.
  EXPECT_TRUE(engine::Scenes::Exists("Tamrix_Lobby"));
  bundle->Unload(true);
  EXPECT_FALSE(engine::Scenes::Exists("Tamrix_Lobby"));
}

TEST_F(LoadedBundleTest, UnloadWithObjectsKillsThemAndWithoutKeepsThem) {
  auto first = engine::LoadedBundle::LoadFromFile(Write("a.ab"));
  auto second = engine::LoadedBundle::LoadFromFile(Write("b.ab"));
  auto killed = first->LoadAsset<engine::TextAsset>("note_txt");
  auto kept = second->LoadAsset<engine::TextAsset>("note_txt");
  // The argument decides the fate of the loaded objects: true destroys them, so the reference
  // turns null, while false leaves them usable. Either way the bundle is closed, and a later load
  // from it returns null even though the kept object still exists.
  first->Unload(true);
  second->Unload(false);
  EXPECT_FALSE(killed);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text(), "hello");
  EXPECT_FALSE(second->LoadAsset<engine::TextAsset>("note_txt"));
}

TEST_F(LoadedBundleTest, AsynchronousUnloadCompletesNextFrameOrWhenForced) {
  auto bundle = engine::LoadedBundle::LoadFromFile(Write("a.ab"));
  auto text = bundle->LoadAsset<engine::TextAsset>("note_txt");
  auto op = bundle->UnloadAsync(true);
  ASSERT_NE(op, nullptr);
  // The bundle counts as unloaded as soon as the call returns, but the operation is not done and
  // the text object lives on until the next frame.
  EXPECT_FALSE(bundle->IsLoaded());
  EXPECT_FALSE(op->isDone());
  EXPECT_TRUE(text);
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(text);

  auto other = engine::LoadedBundle::LoadFromFile(Write("b.ab"));
  auto asset = other->LoadAsset<engine::TextAsset>("note_txt");
  auto forced = other->UnloadAsync(true);
  // Finishes the unload on the spot, without a Step, and the objects are gone when it returns.
  forced->WaitForCompletion();
  EXPECT_TRUE(forced->isDone());
  EXPECT_FALSE(asset);
  // The bundle is already unloaded, so there is nothing to start and no operation comes back.
  // Callers must check for null.
  EXPECT_EQ(other->UnloadAsync(true), nullptr);
}

TEST_F(LoadedBundleTest, AsynchronousLoadFinishesInALaterFrame) {
  auto bundle = engine::LoadedBundle::LoadFromFile(Write("a.ab"));
  auto request = bundle->LoadAssetAsync("Win_prefab", engine::Template::StaticType());
  EXPECT_FALSE(request->isDone());
  // Until the request is done its asset is null, so isDone has to be checked first to tell a
  // pending load from a failed one.
  EXPECT_FALSE(request->asset());
  Step();
  EXPECT_TRUE(request->isDone());
  EXPECT_TRUE(engine::RefCast<engine::Template>(request->asset()));

  auto late = bundle->LoadAssetAsync("note_txt", engine::TextAsset::StaticType());
  // Lets go of the bundle while the request is still waiting. The request must finish all the
  // same, with a null asset, so code waiting on it does not hang.
  bundle.reset();
  Step();
  EXPECT_TRUE(late->isDone());
  EXPECT_FALSE(late->asset());
}

}  // namespace
