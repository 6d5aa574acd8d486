/*
 * Runs the start scene frame by frame against a local server and checks how it passes the network
 * gate, takes its address, moves its bar and rebuilds its root object, and how the window is sized
 * per platform. The fixture lays out the resources and the address file first; a test then changes
 * what it needs, opens the scene and advances it with Step or Frames. The window is looked up
 * through the root object, so tests fetch it only after frames have run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "engine/net/HttpClient.h"
#include "engine/player/Application.h"
#include "engine/player/Screen.h"
#include "support/EngineTest.h"
#include "support/FaultServer.h"
#include "StartScene.h"

using namespace engine;
using namespace Vantor;
using start_scene_test::OpenStartScene;
using testing_support::EngineTest;

namespace {

// The start scene and the window template of the demo, with a "cdn" of one address (no probe)
// whose server holds every answer, so the asset system waits quietly behind the steps under test.
class StartTest : public EngineTest {
 protected:
  StartTest() {
    // The copy overwrites existing files, so the test's own cdn.txt has to be written after it.
    std::filesystem::copy(std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources", resources,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    testing_support::Fault hold;
    hold.delayMs = 60000;
    // Set before the server starts, so no request can be answered without the delay.
    server.SetGlobalFault(hold);
    server.Start();
    temp.Write("resources/cdn.txt", server.Url("/"));
  }
  testing_support::FaultServer server;
  // Gives null while there is no root object, so callers check the result before using it.
  NetStateWindow* Window() { return GlobalObject::Get() ? GlobalObject::Get()->netStateWindow() : nullptr; }
};

TEST_F(StartTest, OfflineShowsTheLostWindowAtOnceAndAgainWhileStillOffline) {
  Application::SetNetworkReach(NetworkReach::None);
  auto start = OpenStartScene();
  ASSERT_TRUE(start);
  Step();  // first frame: the start routine runs up to the gate
  NetStateWindow* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->netStateLost->IsVisible());
  EXPECT_EQ(window->netStateLost->text->text, "当前网络不可用，请检查网络再试");
  Frames(30);
  EXPECT_EQ(start->slider->value(), 0.0f);  // the bar does not move before the gate is passed
  // Closing the window is what makes the start look at the network again; the reach is still None,
  // so it must return within two frames.
  window->netStateLost->Hide();
  Frames(2);
  EXPECT_TRUE(window->netStateLost->IsVisible());  // still offline: shown again
  // The reach changes before the window closes, since closing it triggers the next check.
  Application::SetNetworkReach(NetworkReach::LocalNetwork);
  window->netStateLost->Hide();
  Frames(60, 0.1);
  EXPECT_GT(start->slider->value(), 0.5f);
  EXPECT_EQ(start->txtProgress->text, "正在校验资源版本...");
}

TEST_F(StartTest, TheBarStandsStillWhileTheLostWindowIsShownButNotForTheDialog) {
  auto start = OpenStartScene();
  Frames(10, 0.1);
  NetStateWindow* window = Window();
  ASSERT_NE(window, nullptr);
  float before = start->slider->value();
  window->netStateLost->Show();
  Frames(10, 0.1);
  // Exact equality is meant: even the smallest movement of the bar during the ten frames fails.
  EXPECT_EQ(start->slider->value(), before);
  // Hidden before the dialog opens, otherwise the bar would still stand still on its account.
  window->netStateLost->Hide();
  window->ShowNetDialog(NetStateWindow::EPriority::LobbyNetTimeout, nullptr, nullptr);
  Frames(10, 0.1);
  EXPECT_GT(start->slider->value(), before);
}

TEST_F(StartTest, TheAddressIsTakenWithoutAProbeAndTheMarkIsLogged) {
  auto start = OpenStartScene();
  Frames(3);
  EXPECT_EQ(BaseAppSetting::CDN_URL(), server.Url("/"));
  // A prefix match is enough here because the scene is opened once; after a second opening the
  // line is indented and has to be searched instead.
  EXPECT_TRUE(log.CountPrefix("[performance] Update CDN_URL ") == 1) << log.Dump();
  ASSERT_NE(FileSystemMgr::Get(), nullptr);
  EXPECT_TRUE(FileSystemMgr::Get()->netStateWindow == Window());
}

// No server answers the probe: the lost window; while it is shown nothing is probed; once it is
// closed the probe runs again, and the address it finds then is taken.
TEST_F(StartTest, TheProbeRunsAgainAfterTheLostWindowCloses) {
  constexpr const char* kProbe = "/CheckNetConnection.txt";
  testing_support::FaultServer cdn;
  cdn.AddFile(kProbe, "ok");
  testing_support::Fault refuse;
  refuse.status = 503;
  cdn.SetFault(kProbe, refuse);
  cdn.Start();
  temp.Write("resources/cdn.txt", cdn.Url() + "\n");  // a line feed after it: probed
  // The probe goes over a real connection, so a fixed number of frames cannot tell when it is
  // answered. This steps until the condition holds or 20 seconds have passed, and evaluates it
  // once more at the end.
  auto frames = [&](const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  auto start = OpenStartScene();
  ASSERT_TRUE(frames([&] { return Window() && Window()->netStateLost->IsVisible(); })) << log.Dump();
  EXPECT_EQ(cdn.CountRequests(kProbe), 1u);
  EXPECT_TRUE(BaseAppSetting::CDN_URL().empty());
  Frames(60);
  // Once the client is idle, every request it was given has reached the server.
  ASSERT_TRUE(net::HttpClient::Shared().WaitUntilIdle(std::chrono::seconds(5)));
  EXPECT_EQ(cdn.CountRequests(kProbe), 1u) << "no probe while the window is shown";
  EXPECT_TRUE(Window()->netStateLost->IsVisible());
  EXPECT_TRUE(BaseAppSetting::CDN_URL().empty());

  Window()->netStateLost->Hide();
  // Waits for both: the second request reaches the server before its failure shows the window, and
  // closing a window that is not yet shown would start no new probe.
  ASSERT_TRUE(frames([&] { return cdn.CountRequests(kProbe) == 2 && Window()->netStateLost->IsVisible(); }));
  // Cleared while the window is open and no probe runs, so the third probe is the first one to
  // succeed.
  cdn.ClearFaults();
  Window()->netStateLost->Hide();
  ASSERT_TRUE(frames([&] { return !BaseAppSetting::CDN_URL().empty(); })) << log.Dump();
  EXPECT_EQ(BaseAppSetting::CDN_URL(), cdn.Url());
  EXPECT_EQ(cdn.CountRequests(kProbe), 3u);
}

TEST_F(StartTest, EnteringTheStartSceneAgainRebuildsTheRoot) {
  OpenStartScene();
  Frames(3);
  GlobalObject* first = GlobalObject::Get();
  ASSERT_NE(first, nullptr);
  // A Ref compares equal to null once its object is destroyed, while the raw pointer would dangle
  // after the scene is opened again.
  Ref<GlobalObject> firstRef(first);
  Ref<FileSystemMgr> firstFs(FileSystemMgr::Get());
  OpenStartScene();
  Frames(3);
  EXPECT_TRUE(firstRef == nullptr);
  EXPECT_TRUE(firstFs == nullptr);
  ASSERT_NE(GlobalObject::Get(), nullptr);
  ASSERT_NE(FileSystemMgr::Get(), nullptr);
  // The lookup by name and the static accessor must agree on the new root.
  EXPECT_EQ(SceneObject::FindActive("GlobalObject")->Find<GlobalObject>().get(), GlobalObject::Get());
  // The first pass left its asset-system marks open, so the second line is indented by them.
  size_t marks = 0;
  for (auto& text : log.texts())
    if (text.starts_with("[performance]") && text.find(" Update CDN_URL ") != std::string::npos) ++marks;
  EXPECT_EQ(marks, 2u);
}

TEST_F(StartTest, HideSkipsUnsetReferences) {
  auto start = OpenStartScene();
  // One reference is unset; the others must still be hidden and the bar filled, at once and
  // without a frame in between.
  start->logoPc.reset();
  start->Hide();
  EXPECT_EQ(start->slider->value(), 1.0f);
  EXPECT_FALSE(start->loadingImage->activeSelf());
  EXPECT_FALSE(start->sliderImage->activeSelf());
  EXPECT_FALSE(start->slider->sceneObject().activeSelf());
}

struct ResolutionCase {
  int w, h, expectW, expectH;
};

TEST_F(StartTest, WindowsPlayerWindowSizeTable) {
  // Each expected height is the expected width times 5/9, rounded down: 1200 gives 666.67, so 666.
  // The rows 1441x901 and 1440x900 sit on either side of a limit, where one pixel less turns
  // 1440x800 into 1280x711.
  const ResolutionCase cases[] = {
      {2560, 1440, 2000, 1111}, {1920, 1200, 1800, 1000}, {1920, 1080, 1440, 800}, {1441, 901, 1440, 800},
      {1440, 900, 1280, 711},   {1400, 800, 1200, 666},   {1366, 768, 1159, 643},  {1280, 720, 1024, 568},
  };
  Application::SetPlatform(RuntimePlatform::WindowsPlayer);
  for (auto& c : cases) {
    Screen::SetCurrentResolution({c.w, c.h});
    AOT_Start::SetResolutionForPC();
    EXPECT_EQ(Screen::width(), c.expectW) << c.w << "x" << c.h;
    EXPECT_EQ(Screen::height(), c.expectH) << c.w << "x" << c.h;
    EXPECT_FALSE(Screen::fullScreen());
  }
  EXPECT_TRUE(Application::runInBackground());
}

TEST_F(StartTest, OtherPlatformsKeepTheirWindowAndBackgroundSetting) {
  Application::SetPlatform(RuntimePlatform::Android);
  Screen::SetScreen(1440, 900);
  // The same resolution gives 1280x711 in the Windows table, so a resize on this platform would
  // show in the width.
  Screen::SetCurrentResolution({1440, 900});
  AOT_Start::SetResolutionForPC();
  EXPECT_EQ(Screen::width(), 1440);
  EXPECT_FALSE(Application::runInBackground());
}

}  // namespace
