/*
 * Follows the global root object through its life: made once in the persistent scene, kept across
 * scene loads, and destroyed together with everything below it. It also checks what hangs on the
 * root, namely the window set built on demand from a template, the forwarding of SDK messages and
 * the values handed from the launcher to the logic module. Each test starts without a root and
 * calls Initialize itself; the template is missing unless the test writes one.
 */
#include <gtest/gtest.h>

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/Base/FoldableScreenManager.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

// Being a component as well lets a test destroy it like any scene object and see how the root
// treats a manager that is gone. The prefix records which of the two entry points was used.
class FakeSdk : public Component, public ISdkMgr {
 public:
  std::vector<std::string> received;
  void OnReceivedFromAndroid(std::string msg) override { received.push_back("android:" + msg); }
  void OnReceivedFromIOS(std::string msg) override { received.push_back("ios:" + msg); }
};

class GlobalObjectTest : public EngineTest {
 protected:
  // A failed assertion in here leaves only this helper, not the calling test.
  void InstallWindowTemplate() {
    auto text = files::ReadText(std::string(VANTOR_SOURCE_DIR) + "/demo/resources/Window/NetStateWindow.template");
    ASSERT_TRUE(text.has_value());
    temp.Write("resources/Window/NetStateWindow.template", *text);
  }
  // Looks at both scenes, because a duplicate could be left in the active one while the real root
  // sits in the persistent one.
  size_t RootsNamedGlobalObject() {
    size_t count = 0;
    for (Scene* scene : {&World::Get().activeScene(), &World::Get().persistentScene()})
      for (size_t i = 0; i < scene->rootCount(); ++i) count += scene->root(i).name() == "GlobalObject";
    return count;
  }
};

TEST_F(GlobalObjectTest, InitializeTwiceMakesOneRootWithItsScreenManager) {
  GlobalObject::Initialize();
  GlobalObject::Initialize();
  EXPECT_EQ(RootsNamedGlobalObject(), 1u);
  GlobalObject* root = GlobalObject::Get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->sceneObject().scene(), &World::Get().persistentScene());
  ASSERT_EQ(root->sceneObject().childCount(), 1u);
  EXPECT_EQ(root->sceneObject().child(0).name(), "FoldableScreenManager");
  // Comparing addresses proves that the registered manager is the one on this child and not
  // another of the same name.
  EXPECT_EQ(&FoldableScreenManager::I()->sceneObject(), &root->sceneObject().child(0));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GlobalObjectTest, TheRootSurvivesASceneLoad) {
  temp.Write("resources/Lobby.scene", R"({"objects": [{"name": "LobbyRoot"}]})");
  GlobalObject::Initialize();
  ASSERT_TRUE(Scenes::LoadNow("Lobby"));
  EXPECT_NE(GlobalObject::Get(), nullptr);
  EXPECT_TRUE(SceneObject::FindActive("GlobalObject") != nullptr);
}

TEST_F(GlobalObjectTest, DestroyInstanceIsImmediateAndGlobalSingletonsComeBackUnderTheNewRoot) {
  GlobalObject::DestroyInstance();  // none yet: nothing happens
  GlobalObject::Initialize();
  // Reading the file system manager creates it under the root on demand, so this line is also what
  // brings the old host into being.
  Ref<FileSystemMgr> oldHost(FileSystemMgr::Get());
  ASSERT_TRUE(oldHost != nullptr);
  GlobalObject::DestroyInstance();
  EXPECT_EQ(GlobalObject::Get(), nullptr);
  // No frame has run since the call, so the whole tree must be destroyed inside DestroyInstance
  // and not at the end of a frame.
  EXPECT_TRUE(oldHost == nullptr);
  EXPECT_EQ(FoldableScreenManager::I(), nullptr);
  EXPECT_EQ(RootsNamedGlobalObject(), 0u);
  // Without a root the read gives null and must not create a host of its own.
  EXPECT_EQ(FileSystemMgr::Get(), nullptr);
  GlobalObject::Initialize();
  FileSystemMgr* host = FileSystemMgr::Get();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->sceneObject().parent(), &GlobalObject::Get()->sceneObject());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GlobalObjectTest, TheWindowSetIsMadeOnceUnderTheRootAndRemadeWhenDestroyed) {
  InstallWindowTemplate();
  GlobalObject::Initialize();
  GlobalObject* root = GlobalObject::Get();
  NetStateWindow* first = root->netStateWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(root->netStateWindow(), first);
  EXPECT_EQ(first->sceneObject().parent(), &root->sceneObject());
  EXPECT_EQ(first->sceneObject().name(), "NetStateWindow");
  // Only the window set is destroyed. The root has to notice this at the next read instead of
  // returning the old pointer.
  DestroyNow(&first->sceneObject());
  NetStateWindow* second = root->netStateWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->sceneObject().parent(), &root->sceneObject());
  EXPECT_EQ(root->sceneObject().childCount(), 2u);  // the screen manager and one window set
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GlobalObjectTest, AMissingTemplateGivesNoWindowSetAndAnErrorAtEveryRead) {
  GlobalObject::Initialize();
  EXPECT_EQ(GlobalObject::Get()->netStateWindow(), nullptr);
  EXPECT_EQ(GlobalObject::Get()->netStateWindow(), nullptr);
  // A failure is not remembered: two reads give two errors, and that is also why the read after
  // installing the template succeeds.
  EXPECT_EQ(log.Count("UINetStateWindow load failed"), 2u);
  InstallWindowTemplate();  // a later read tries again
  EXPECT_NE(GlobalObject::Get()->netStateWindow(), nullptr);
}

// The template is valid and can be instantiated, but its root lacks the window component. The
// finished instance must be removed again, which leaves the screen manager as the only child.
TEST_F(GlobalObjectTest, ATemplateWithoutTheWindowSetOnItsRootLeavesNothingBehind) {
  temp.Write("resources/Window/NetStateWindow.template", R"({"name": "NetStateWindow", "children": [{"name": "Lost"}]})");
  GlobalObject::Initialize();
  EXPECT_EQ(GlobalObject::Get()->netStateWindow(), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "UINetStateWindow load failed"));
  EXPECT_EQ(GlobalObject::Get()->sceneObject().childCount(), 1u);
}

TEST_F(GlobalObjectTest, SdkMessagesGoToTheManagerOrLogTheirPlatformsError) {
  GlobalObject::Initialize();
  GlobalObject* root = GlobalObject::Get();
  // The iOS line tells the message's length only: a message can carry a login token.
  root->OnReceivedFromIOS("token=secret");
  root->OnReceivedFromAndroid("token=secret");
  // The message is 12 characters long, which the iOS line reports as 12 bytes; the Android line
  // gives no length.
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"GlobalObject sdkMgr not exist:12 bytes",
                                                                  "GlobalObject sdkMgr not exist"}));
  auto sdk = SceneObject::Create("sdk")->Attach<FakeSdk>();
  root->sdkMgr = sdk;
  root->OnReceivedFromAndroid("{\"pay\":1}");
  root->OnReceivedFromIOS("登录");
  EXPECT_EQ(sdk->received, (std::vector<std::string>{"android:{\"pay\":1}", "ios:登录"}));
  DestroyNow(sdk);  // a destroyed manager counts as none
  // The same error was logged earlier in this test, so without clearing, the check below would
  // pass on the old line.
  log.Clear();
  root->OnReceivedFromAndroid("y");
  EXPECT_TRUE(log.Has(LogLevel::Error, "GlobalObject sdkMgr not exist"));
}

// These defaults matter to the logic module: a share of 0 starts its bar from the beginning, and
// an empty downloader sends it straight to the login scene.
TEST_F(GlobalObjectTest, TheHandedOverValuesStartEmpty) {
  GlobalObject::Initialize();
  GlobalObject* root = GlobalObject::Get();
  EXPECT_EQ(root->dllAssetPercent, 0.0f);
  EXPECT_EQ(root->dllAssetTotalBytes, 0);
  EXPECT_EQ(root->loginAssetDwnloader, nullptr);
  EXPECT_TRUE(root->sdkMgr == nullptr);
}

}  // namespace
