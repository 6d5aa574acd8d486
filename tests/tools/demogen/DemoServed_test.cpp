// The demo content as the start-up meets it: served by a real nginx, the four packages set up,
// their latest versions asked for and activated, the shipped start texts and templates loaded
// without a download, and the tagged, code, sound and video files downloaded and verified.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "DemoContent.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/Manager.h"
#include "engine/kessa/ShippedFileList.h"
#include "engine/kessa/VersionRequest.h"
#include "engine/player/Application.h"
#include "support/EngineTest.h"
#include "support/NginxServer.h"

namespace {

namespace fs = std::filesystem;
using kessa::OpStatus;
using testing_support::NginxServer;

// Keeps the manager's problems, so the test can say there were none.
class ProblemLogger final : public kessa::Logger {
 public:
  void Log(std::string_view) override {}
  void Warning(std::string_view m) override { problems.push_back("W " + std::string(m)); }
  void Error(std::string_view m) override { problems.push_back("E " + std::string(m)); }
  void Exception(const std::exception& e) override {
    problems.push_back(std::string("X ") + e.what());
  }
  std::vector<std::string> problems;
};

// The package files of every version live under "<base>/<channel>/android/<local version>/".
class DemoRemote final : public kessa::RemoteAddressProvider {
 public:
  explicit DemoRemote(std::string folder) : folder_(std::move(folder)) {}
  std::string GetRemoteMainURL(const std::string& fileName) override { return folder_ + fileName; }
  std::string GetRemoteFallbackURL(const std::string& fileName) override {
    return folder_ + fileName;
  }

 private:
  std::string folder_;
};

class DemoServedTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    demogen::DemoResult result = demogen_test::Generate(out.path(), 0.01);
    ASSERT_TRUE(result.ok) << result.error;
    engine::Application::SetShippedFolder(out / "shipped");
    ASSERT_TRUE(kessa::Manager::Setup(logger));
    nginx = std::make_unique<NginxServer>(out / "server");
  }
  void TearDown() override { kessa::Manager::Shutdown(); }

  // Frames until done holds; the work runs on the network thread, so real time passes too.
  bool RunUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // The package set up, its latest version asked for and activated, as the start-up does.
  std::shared_ptr<kessa::Package> Bring(const std::string& name, bool keepExtension) {
    auto package = kessa::Manager::AddPackage(name);
    if (!package) return nullptr;
    kessa::SetupOptions options;
    options.shippedFiles = std::make_shared<kessa::ShippedFileList>();
    options.remote = std::make_shared<DemoRemote>(nginx->Url("/debug/android/1.0.0/"));
    options.keepExtension = keepExtension;
    auto setup = package->Setup(options);
    EXPECT_TRUE(RunUntil([&] { return setup->isDone(); }));
    auto request = package->FetchLatestVersion(true, 10);
    EXPECT_TRUE(RunUntil([&] { return request->isDone(); }));
    EXPECT_EQ(request->status(), OpStatus::Succeeded) << name << ": " << request->error();
    auto update = package->ActivateVersion(request->version(), 10);
    EXPECT_TRUE(RunUntil([&] { return update->isDone(); }));
    EXPECT_EQ(update->status(), OpStatus::Succeeded) << name << ": " << update->error();
    return package;
  }

  // Runs the download to its end; the number of files it fetched.
  size_t Download(const std::shared_ptr<kessa::DownloadJob>& job) {
    job->Start();
    EXPECT_TRUE(RunUntil([&] { return job->isDone(); }));
    EXPECT_EQ(job->status(), OpStatus::Succeeded) << job->packageName() << ": " << job->error();
    return job->totalCount();
  }

  testing_support::TempDir out;
  std::shared_ptr<ProblemLogger> logger = std::make_shared<ProblemLogger>();
  std::unique_ptr<NginxServer> nginx;
};

TEST_F(DemoServedTest, FourPackagesComeUpFromTheServedFolderAndTheirFilesDownload) {
  auto defaults = Bring("DefaultPackage", false);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->activeVersion(), "1.0.1");
  auto tags = defaults->OpenAsset<engine::TextAsset>("AOT_txt");  // shipped: no download
  ASSERT_TRUE(tags->asset()) << tags->error();
  EXPECT_EQ(tags->As<engine::TextAsset>()->text(), "sound;ui;fx");
  auto lobby = defaults->OpenAsset<engine::Template>("GameStart_Lobby_prefab");
  ASSERT_TRUE(lobby->asset()) << lobby->error();
  EXPECT_EQ(Download(defaults->DownloadTags({"ui", "fx"}, 30, 3, 60)), 100u);
  EXPECT_EQ(defaults->DownloadTags({"ui", "fx"}, 30, 3, 60)->totalCount(), 0u);

  auto code = Bring("CSharpPackage", false);
  ASSERT_TRUE(code);
  EXPECT_GE(Download(code->DownloadMissing(3, 5, 60)), 5u);
  auto module = code->OpenRawFile("Assembly-Logic");
  EXPECT_EQ(module->bytes(), engine::files::ReadBytes(demogen_test::FixtureModule()));

  auto sound = Bring("SoundPackage", true);
  auto video = Bring("VideoPackage", true);
  ASSERT_TRUE(sound && video);
  EXPECT_EQ(Download(sound->DownloadMissing(3, 5, 60)), 160u);
  EXPECT_EQ(Download(video->DownloadMissing(3, 5, 60)), 10u);
  EXPECT_EQ(logger->problems, std::vector<std::string>{});
}

}  // namespace
