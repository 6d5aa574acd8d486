#pragma once
// Fixture of the package stream's tests: a root object with the asset-system host and a counting
// network-state window, and a fault server that holds the four packages as the content server
// does. The default package carries texts, templates and scenes for the request-side tests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/Kessa/KessaStream.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/Manager.h"
#include "engine/kessa/TestContent.h"
#include "support/EngineTest.h"
#include "support/FaultServer.h"

namespace kessa_stream_test {

// The window set as the asset system sees it: counts the lost window and lets the test close it.
class CountingWindow : public Vantor::INetStateWindow {
 public:
  int lostShown = 0;
  bool visible = false;
  bool IsNetStateDialogVisible() override { return visible; }
  void ShowNetStateLost() override {
    ++lostShown;
    visible = true;
  }
};

inline const char* kPackages[] = {"DefaultPackage", "CSharpPackage", "SoundPackage", "VideoPackage"};

// A scene of the default package whose one object carries the lobby's level starter.
inline const char* kLobbyScene =
    R"({"objects":[{"name":"Starter","components":[{"type":"AOT_LevelStartor","fields":{"domain":"Lobby"}}]}]})";

class KessaStreamTest : public testing_support::EngineTest {
 protected:
  class Host : public engine::Component {};

  KessaStreamTest() {
    server.Start();
    temp.Write("resources/cdn.txt", server.Url());  // one line: taken without a probe
    temp.Write("resources/channel.txt", "debug");
    temp.Write("resources/localversion.txt", "1.0.0");
    Vantor::BaseAppSetting::InitCdnUrl();
    root = engine::SceneObject::Create("GlobalObject");
    root->KeepAcrossLoads();  // as the launcher's root: scene loads do not end the hosted routines
    window = root->Attach<CountingWindow>();
    Vantor::FileSystemMgr::Get()->netStateWindow = engine::Ref<Vantor::INetStateWindow>(window.get());
    auto hostObject = engine::SceneObject::Create("host");
    hostObject->KeepAcrossLoads();
    host = hostObject->Attach<Host>();
  }
  ~KessaStreamTest() override { kessa::Manager::Shutdown(); }

  // Every package at version v; the default package's bundles are named after what they hold.
  void Publish(const std::string& version) {
    const auto folder = serverRoot / "debug/android/1.0.0";
    for (const char* name : kPackages) {
      kessa_test::TestContent content(name, version);
      if (std::string(name) == "DefaultPackage") {
        using kessa::AssetType;
        content.AddBundle("config", {{"hello_txt", AssetType::Text, "hello from the package"}});
        content.AddBundle("ui", {{"Win_prefab", AssetType::Template, R"({"name": "Win"})"}});
        content.AddBundle("global", {{"Common_prefab", AssetType::Template, R"({"name": "Common"})"}});
        content.AddBundle("lobby", {{"GameStart_Lobby_prefab", AssetType::Template,
                                     R"({"name": "LobbyStart", "children": [{"name": "LobbyPanel"}]})"}});
        content.AddBundle("scenes", {{"Tamrix_Lobby", AssetType::Scene, kLobbyScene}});
      } else {
        content.AddRaw(std::string(name) + "_data", std::string(64, 'x'));
      }
      content.WriteServer(folder);
    }
    server.ServeFolder(serverRoot);
  }

  engine::RoutineHandle Start(Vantor::KessaStream& stream) { return host->StartRoutine(stream.LoadFileSystem()); }

  // Publishes v1, sets the four packages up through the stream and downloads the default
  // package, so synchronous loads find every bundle on disk.
  void Ready(Vantor::KessaStream& stream) {
    Publish("v1");
    auto routine = Start(stream);
    ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); })) << log.Dump();
    auto job = kessa::Manager::DownloadMissing(10, 0, 60);
    ASSERT_TRUE(job);
    job->Start();
    ASSERT_TRUE(RunUntil([&] { return job->isDone(); }));
    ASSERT_EQ(job->status(), kessa::OpStatus::Succeeded) << job->error();
    log.Clear();
  }

  // Frames on the virtual clock while the network threads work in real time.
  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::vector<std::string> Lines(const std::string& package) const {
    std::vector<std::string> out;
    for (auto& text : log.texts())
      if (text.find(package) != std::string::npos) out.push_back(text);
    return out;
  }

  // Requests of bundle files: everything but the version, manifest and digest files.
  size_t BundleRequests() const {
    size_t n = 0;
    for (auto& r : server.Requests())
      if (r.target.find("PackageManifest_") == std::string::npos) ++n;
    return n;
  }

  testing_support::FaultServer server;
  std::filesystem::path serverRoot = temp / "server";
  engine::Ref<engine::SceneObject> root;
  engine::Ref<CountingWindow> window;
  engine::Ref<Host> host;
};

}  // namespace kessa_stream_test
