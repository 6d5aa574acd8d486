#pragma once
// Fixture of the download tests: the four packages of the package stream built into a content
// server folder and served by the fault server, the root object with the demo's window set, and the
// asset system started through the facade as the launcher starts it. Tests fill the package
// contents (and which bundles ship with the application) before StartAssetSystem.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/Kessa/KessaStream.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/kessa/Manager.h"
#include "engine/kessa/TestContent.h"
#include "support/EngineTest.h"
#include "support/FaultServer.h"

namespace download_test {

struct PackageContent {
  kessa_test::TestContent content;
  std::vector<size_t> shippedBundles;  // these ship with the application: loadable at once
};

class DownloadContentTest : public testing_support::EngineTest {
 protected:
  class Host : public engine::Component {};

  DownloadContentTest() {
    std::filesystem::copy(std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources", resources,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    server.Start();
    temp.Write("resources/cdn.txt", server.Url());  // one line: taken without a probe
    temp.Write("resources/channel.txt", "debug");
    temp.Write("resources/localversion.txt", "1.0.0");
    Vantor::BaseAppSetting::InitCdnUrl();
  }
  ~DownloadContentTest() override { kessa::Manager::Shutdown(); }

  // Publishes the packages, creates the root and runs the asset-system start to its end.
  void StartAssetSystem() {
    const auto folder = temp / "server/debug/android/1.0.0";
    for (PackageContent* p : {&def, &code, &sound, &video}) {
      p->content.WriteServer(folder);
      if (!p->shippedBundles.empty()) p->content.WriteShipped(shipped, p->shippedBundles);
    }
    server.ServeFolder(temp / "server");
    Vantor::GlobalObject::Initialize();
    root = engine::Ref<Vantor::GlobalObject>(Vantor::GlobalObject::Get());
    Vantor::FileSystemMgr::Get()->netStateWindow = engine::Ref<Vantor::INetStateWindow>(root->netStateWindow());
    host = engine::SceneObject::Create("host")->Attach<Host>();
    engine::RoutineHandle start = host->StartRoutine(Vantor::StreamMgr::Get()->LoadFileSystem());
    ASSERT_TRUE(RunUntil([&] { return start.IsDone(); })) << log.Dump();
    ASSERT_TRUE(kessa::Manager::defaultPackage());
  }

  Vantor::KessaStream& stream() { return *dynamic_cast<Vantor::KessaStream*>(Vantor::StreamMgr::Get()->activeStream()); }
  std::shared_ptr<kessa::Package> Package(const std::string& name) { return kessa::Manager::FindPackage(name); }
  Vantor::NetStateWindow* windows() { return root ? root->netStateWindow() : nullptr; }
  // The server path of a bundle of a package's content.
  static std::string ServerPath(const PackageContent& p, size_t bundle) {
    return "/debug/android/1.0.0/" + p.content.ServerName(bundle);
  }
  static int64_t SizeOf(const PackageContent& p, size_t bundle) {
    return static_cast<int64_t>(p.content.manifest.bundles[bundle].size);
  }

  // Frames on the virtual clock while the network threads work; false after 20 s of real time.
  bool RunUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }

  PackageContent def{{"DefaultPackage", "v1"}, {}};
  PackageContent code{{"CSharpPackage", "v1"}, {}};
  PackageContent sound{{"SoundPackage", "v1"}, {}};
  PackageContent video{{"VideoPackage", "v1"}, {}};
  testing_support::FaultServer server;
  engine::Ref<Vantor::GlobalObject> root;
  engine::Ref<Host> host;
};

}  // namespace download_test
