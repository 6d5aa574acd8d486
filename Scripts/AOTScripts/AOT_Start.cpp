// The start routine, step by step (each step waits for the one before it):
//   1. root: destroy the root of an earlier pass, show the default logo, size the window, create the
//      root object "GlobalObject";
//   2. network gate: while the device has no internet, show the lost window and wait for it;
//   3. simulated progress: CoVirtualSlider runs beside the routine until step 6;
//   4. content-server address: probe the "cdn" addresses until one answers (lost window between);
//   5. asset-system start: the four packages set up and updated (StreamMgr::LoadFileSystem);
//   6. key table ("bundle_assets") and the bar at full;
//   7. code package and logic module (AOT_StartLogic.cpp);
//   8. entry: "正在进入游戏", then after the end of the frame Tamrix_Start.Run of the logic module.
#include "Scripts/AOTScripts/AOT_Start.h"

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/AOTScripts/UINetStateWindow/NetStateWindow.h"
#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"
#include "engine/player/Application.h"
#include "engine/player/Screen.h"
#include "engine/player/Time.h"

namespace Vantor {
namespace {

NetStateWindow* RootWindow() {
  GlobalObject* root = GlobalObject::Get();
  return root ? root->netStateWindow() : nullptr;
}

}  // namespace

void AOT_Start::OnStart() { mStartRoutine = StartRoutine(CoStart()); }

void AOT_Start::OnDestroy() {
  if (kessa::Manager::IsSetUp()) kessa::Manager::RemovePackage(CSHARP_PACKAGE_NAME);
}

// Shows nothing by itself: waits while the lost window or the priority dialog is up. Without a window
// set (its template missing) it still costs a frame, so a retry loop never spins within one frame.
engine::Routine AOT_Start::WaitWhileDialogVisible() {
  NetStateWindow* window = RootWindow();
  if (!window) {
    co_await engine::wait::NextFrame();
    co_return;
  }
  engine::Ref<NetStateWindow> ref(window);
  // Not co_await wait::While([ref] ...): g++ 12 destroys a temporary built inside a co_await
  // expression twice, which drops the lambda's copy of the reference twice.
  while (ref && ref->IsNetStateDialogVisible()) co_await engine::wait::NextFrame();
}

engine::Routine AOT_Start::CoStart() {
  // 1. Root.
  try {
    GlobalObject::DestroyInstance();
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
  if (logoDefault) logoDefault->Activate(true);
  if (logoPc) logoPc->Activate(false);
  SetResolutionForPC();
  GlobalObject::Initialize();

  // 2. Network gate.
  while (engine::Application::networkReach() == engine::NetworkReach::None) {
    if (NetStateWindow* window = RootWindow()) window->ShowNetStateLost();
    co_await WaitWhileDialogVisible();
  }

  // 3. Simulated progress.
  engine::RoutineHandle virtualSlider = StartRoutine(CoVirtualSlider());

  // 4. Content-server address.
  PerformanceRecorder::Begin("Update CDN_URL");
  while (BaseAppSetting::CDN_URL().empty()) {
    co_await BaseAppSetting::UpdateCDNUrl();
    if (!BaseAppSetting::CDN_URL().empty()) break;
    if (NetStateWindow* window = RootWindow()) window->ShowNetStateLost();
    co_await WaitWhileDialogVisible();
  }
  PerformanceRecorder::End();

  // 5. Asset-system start: the asset system shows its failures through the root's windows.
  if (FileSystemMgr* fileSystem = FileSystemMgr::Get()) fileSystem->netStateWindow = engine::Ref<INetStateWindow>(RootWindow());
  StreamMgr* facade = StreamMgr::Get();
  if (!facade) {
    engine::Log::Error("AOT_Start: the asset facade could not be created (no root object)");
    co_return;
  }
  co_await StartRoutine(facade->LoadFileSystem());

  // 6. Key table and bar.
  if (StreamMgr* loaded = StreamMgr::Get()) loaded->LoadBundleAssets();
  StopRoutine(virtualSlider);
  if (slider) slider->SetValue(1);

  // 7. Code package and logic module; without a code package the start-up ends here.
  co_await StartRoutine(CoLoadAllDLL());
  if (!_csharpPackage) co_return;

  // 8. Entry.
  if (txtProgress) txtProgress->text = "正在进入游戏";
  co_await engine::wait::EndOfFrame();
  CallFunc("Tamrix_Start", "Run");
}

engine::Routine AOT_Start::CoVirtualSlider() {
  const double duration = 8.0;
  double elapsed = 0;
  while (true) {
    NetStateWindow* window = RootWindow();
    const bool tipShown = window && window->netStateDwnloadTip && window->netStateDwnloadTip->IsVisible();
    const bool lostShown = window && window->netStateLost && window->netStateLost->IsVisible();
    const bool paused = tipShown || lostShown;
    if (!paused) {
      if (slider) slider->SetValue(static_cast<float>(elapsed / duration));
      elapsed += engine::Time::deltaTime();
      if (txtProgress) txtProgress->text = "正在校验资源版本...";
    }
    co_await engine::wait::EndOfFrame();
  }
}

void AOT_Start::Hide() {
  if (slider) slider->SetValue(1);
  if (loadingImage) loadingImage->Activate(false);
  if (slider) slider->sceneObject().Activate(false);
  if (sliderImage) sliderImage->Activate(false);
  if (logoDefault) logoDefault->Activate(false);
  if (logoPc) logoPc->Activate(false);
}

void AOT_Start::HideSlider() {
  if (slider) slider->sceneObject().Activate(false);
  if (sliderImage) sliderImage->Activate(false);
}

void AOT_Start::SetResolutionForPC() {
  if (engine::Application::platform() != engine::RuntimePlatform::WindowsPlayer) return;
  try {
    engine::Application::SetRunInBackground(true);
    const engine::Resolution r = engine::Screen::currentResolution();
    const int w = r.width, h = r.height;
    struct Row {
      bool match;
      int width, height;
    };
    const Row rows[] = {
        {w > 2000 && h > 1200, 2000, 1111}, {w > 1800 && h > 1080, 1800, 1000}, {w > 1440 && h > 900, 1440, 800},
        {w == 1440 && h == 900, 1280, 711}, {w > 1366 && h > 768, 1200, 666},   {w == 1366 && h == 768, 1159, 643},
    };
    for (const Row& row : rows) {
      if (!row.match) continue;
      engine::Screen::SetResolution(row.width, row.height, false);
      return;
    }
    engine::Screen::SetResolution(1024, 568, false);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

namespace {
const bool registered = [] {
  engine::ComponentRegistry::Register<AOT_Start>("AOT_Start")
      .Field("loadingImage", &AOT_Start::loadingImage)
      .Field("slider", &AOT_Start::slider)
      .Field("sliderImage", &AOT_Start::sliderImage)
      .Field("txtProgress", &AOT_Start::txtProgress)
      .Field("logoDefault", &AOT_Start::logoDefault)
      .Field("logoPc", &AOT_Start::logoPc)
      .Field("levelStartor", &AOT_Start::levelStartor)
      .Field("lobbyNode", &AOT_Start::lobbyNode)
      .Field("preloadNode", &AOT_Start::preloadNode)
      .Field("netStatusNode", &AOT_Start::netStatusNode);
  return true;
}();
}  // namespace

}  // namespace Vantor
