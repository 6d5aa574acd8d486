// The facade on the catalog-backed stream, end to end from the demo's catalog content served by a
// real nginx: the catalog load (the protected shipped bundle copied into the cache), the index, a
// key get through a protected bundle and its dependency, a scene load from an offset bundle, and a
// background pass of the lobby that downloads the room, fish and equipment bundles.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleStream.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/Scenes.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/net/HttpClient.h"
#include "engine/player/Application.h"
#include "support/EngineTest.h"
#include "support/NginxServer.h"
#include "tools/demogen/CatalogContent.h"

namespace {

namespace fs = std::filesystem;
using testing_support::NginxServer;

// Waking also runs InitMyAsset, after the base class's own wake, so the test does not call it
// separately.
class CatalogFacade : public Vantor::StreamMgr {
 protected:
  void OnWake() override {
    Vantor::StreamMgr::OnWake();
    InitMyAsset();
  }
};

// Answers as the lobby and as neither login nor fish; the test installs it as the current level
// before it starts the background pass.
class LobbyLevel : public engine::Component, public Vantor::ILevelStartor {
 public:
  bool IsLogin() override { return false; }
  bool IsLobby() override { return true; }
  bool IsFish() override { return false; }
  engine::SceneObject* gameObject() override { return &sceneObject(); }
};

// Has no behaviour of its own; it gives the test a component on which to run the LoadFileSystem
// routine.
class Host : public engine::Component {};

class CatalogDemoTest : public testing_support::EngineTest {
 protected:
  // The order matters: the content is written before nginx serves it, and cdn.txt can be written
  // only when nginx has its port. The settings files are in place before the facade is created.
  void SetUp() override {
    // A skip leaves nginx null and the test body does not run, but TearDown still does, so
    // TearDown must not use nginx.
    if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    std::string error;
    ASSERT_TRUE(demogen::CatalogContent::Write(out.path(), "debug", "1.0.0", &error)) << error;
    engine::Application::SetShippedFolder(out / "shipped");
    nginx = std::make_unique<NginxServer>(out / "server");
    temp.Write("resources/cdn.txt", nginx->Url("/"));
    temp.Write("resources/channel.txt", "debug");
    temp.Write("resources/localversion.txt", "1.0.0");
    root = engine::SceneObject::Create("GlobalObject");
    // The test loads a scene and goes on using the facade, which hangs below this object.
    root->KeepAcrossLoads();
    facade = engine::SceneObject::Create("StreamMgr", *root)->Attach<CatalogFacade>();
    Vantor::FileSystemMgr::Get();
    host = engine::SceneObject::Create("host")->Attach<Host>();
    host->sceneObject().KeepAcrossLoads();
  }
  void TearDown() override {
    // The static pointer would otherwise still refer to this test's level after the level is gone.
    Vantor::ILevelStartor::instance = nullptr;
    // Gives open transfers up to five seconds to end while nginx is still running, since the
    // fixture's members are destroyed after TearDown.
    engine::net::HttpClient::Shared().WaitUntilIdle(std::chrono::seconds(5));
  }
  // The pause after each unmet check gives nginx and the network real time to answer; without it
  // the loop could use up its steps first.
  bool RunUntil(const std::function<bool()>& done) {
    return StepUntil([&] {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return false;
    }, 1.0 / 60, 20000);
  }
  // Counts access log lines that contain part, so a path or a bare file name will do. The
  // catalog's path does not match the digest's, because FileSystem.zomt is not contained in
  // FileSystemMd5.zomt.
  size_t Requests(const std::string& part) {
    size_t count = 0;
    for (const std::string& line : nginx->AccessLog())
      if (line.find(part) != std::string::npos) ++count;
    return count;
  }

  // Declared before nginx and so destroyed after it: the server stops before the folder it serves
  // is deleted.
  testing_support::TempDir out;
  std::unique_ptr<NginxServer> nginx;
  engine::Ref<engine::SceneObject> root;
  engine::Ref<CatalogFacade> facade;
  engine::Ref<Host> host;
};

TEST_F(CatalogDemoTest, LoadsTheCatalogGetsAKeyLoadsTheSceneAndDownloadsInTheBackground) {
  auto* stream = dynamic_cast<Vantor::AssetBundleStream*>(facade->activeStream());
  ASSERT_NE(stream, nullptr);
  engine::RoutineHandle load = host->StartRoutine(facade->LoadFileSystem());
  ASSERT_TRUE(RunUntil([&] { return stream->catalogMgr()->isLoadingFinished(); }));
  EXPECT_EQ(stream->catalogMgr()->infos().size(), 8u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "fsmd5url=" + nginx->Url("/asset/debug_1.0.0_FileSystemMd5.zomt")));
  EXPECT_FALSE(log.HasPrefix("SyncHttp"));
  // The shipped digest equals the server's: no catalog request, the shipped one is cached.
  EXPECT_EQ(Requests("/asset/debug_1.0.0_FileSystem.zomt"), 0u);
  const Vantor::AssetBundleFileInfo* windows = stream->catalogMgr()->infoList().Find("lobby/windows.assetbundle");
  ASSERT_NE(windows, nullptr);
  EXPECT_TRUE(fs::exists(writable / "___Cache" / windows->md5));  // protected and shipped: copied at the load

  facade->LoadBundleAssets();
  auto text = facade->GetAsset<engine::TextAsset>(demogen::CatalogContent::kTextKey);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello from the catalog");
  auto window = facade->GetAsset<engine::Template>(demogen::CatalogContent::kTemplateKey);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->tree().value("name", ""), "Win");
  EXPECT_EQ(Requests(windows->fileNameWithMd5), 0u);

  auto scene = facade->LoadSceneAsync(demogen::CatalogContent::kSceneKey);
  ASSERT_TRUE(RunUntil([&] { return !scene->keepWaiting(); }));
  EXPECT_EQ(engine::Scenes::activeSceneName(), demogen::CatalogContent::kSceneName);
  EXPECT_FALSE(log.HasPrefix("加载场景失败:"));

  Vantor::ILevelStartor::instance = engine::SceneObject::Create("Level")->Attach<LobbyLevel>();
  facade->StartAssetBackgroundLoad(nullptr);
  const std::vector<std::string> background = {"fish/room.assetbundle", "fish/bundles/fish/f1.assetbundle",
                                                "equipment/gun.assetbundle"};
  // The categories are queued a frame apart: the pass is over once every file is in and the
  // downloader has stopped.
  ASSERT_TRUE(RunUntil([&] {
    auto downloader = stream->backgroundDwnloader();
    if (!downloader || downloader->IsStarted()) return false;
    return std::all_of(background.begin(), background.end(), [&](const std::string& name) {
      const Vantor::AssetBundleFileInfo* info = stream->catalogMgr()->infoList().Find(name);
      return info && fs::exists(writable / "___Cache" / info->md5);
    });
  }));
  for (const std::string& name : background) {
    const Vantor::AssetBundleFileInfo* info = stream->catalogMgr()->infoList().Find(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_TRUE(fs::exists(writable / "___Cache" / info->md5)) << name;
    EXPECT_EQ(Requests(info->fileNameWithMd5), 1u) << name;
  }
  EXPECT_EQ(Requests("lua_md5_"), 0u);  // shipped plain: never downloaded
}

}  // namespace
