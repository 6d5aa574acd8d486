/*
 * Run, which the tables at the end export under its type and method name, logs the text of one
 * asset and starts a routine on the global root object. The routine picks up the login downloader
 * and the bar share that the root holds, drives the download frame by frame, then hides the start
 * screen and asks the file system manager for the login scene. Without a root no routine starts.
 */
#include "Tamrix_Start.h"

#include <cmath>

#include <fmt/format.h>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/TextAsset.h"
#include "engine/hotupdate/ModuleExports.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"

namespace Vantor {
namespace {

// Downloads the login content the launcher assembled, moving the loading bar on from the code
// package's share, then opens the login scene. Runs on the root object, which outlives the start
// scene.
engine::Routine LoginDownloadThenLogin() {
  GlobalObject* root = GlobalObject::Get();
  std::shared_ptr<KessaDownloader> login = root ? root->loginAssetDwnloader : nullptr;
  engine::Ref<engine::SceneObject> startObject = engine::SceneObject::FindActive("AOT_Start");
  engine::Ref<AOT_Start> start = startObject ? startObject->Find<AOT_Start>() : engine::Ref<AOT_Start>();
  const float from = root ? root->dllAssetPercent : 0.0f;
  // With no downloader on the root the routine goes straight on to the login scene without waiting
  // a frame.
  if (login) {
    const int64_t total = login->TotalDownloadBytes();
    engine::Log::Info("Tamrix_Start: login content " + kessa::Manager::FormatSize(total));
    login->BeginDownload();
    while (!login->IsDone()) {
      // Maps the download onto what is left of the bar: from 0.25 and half done gives 0.25 + 0.75
      // * 0.5 = 0.625, shown as 63% because the text rounds up.
      const float value = from + (1.0f - from) * login->Progress();
      // The start screen can be destroyed between two frames, so its references are tested again
      // on each pass.
      if (start && start->slider) start->slider->SetValue(value);
      if (start && start->txtProgress)
        start->txtProgress->text = fmt::format("<Color=#FDE6BB>正在同步资源，请稍后：</Color>[{0}%] 总大小[{1}]",
                                               int(std::ceil(value * 100)), kessa::Manager::FormatSize(total));
      co_await engine::wait::NextFrame();
    }
    // A failed download is only logged; the login scene is requested either way.
    engine::Log::Info(std::string("Tamrix_Start: login content ") +
                      (login->GetStatus() == kessa::OpStatus::Failed ? "failed" : "ready"));
  }
  if (start) start->Hide();
  if (FileSystemMgr* fileSystem = FileSystemMgr::Get()) fileSystem->LoadLogin();
}

}  // namespace

void Tamrix_Start::Run() {
  engine::Log::Info("Tamrix_Start.Run: the logic module has taken over");
  StreamMgr* facade = StreamMgr::Get();
  engine::Ref<engine::TextAsset> hello = facade ? facade->GetAsset<engine::TextAsset>("hello_txt") : nullptr;
  engine::Log::Info(std::string("Tamrix_Start.Run: hello_txt says \"") + std::string(hello ? hello->text() : "") + "\"");
  if (GlobalObject* root = GlobalObject::Get()) root->StartRoutine(LoginDownloadThenLogin());
}

}  // namespace Vantor

namespace {
namespace hu = engine::hotupdate;
constexpr hu::ExportedMethod kStartMethods[] = {{"Run", &Vantor::Tamrix_Start::Run}};
constexpr hu::ExportedType kTypes[] = {hu::ExportType("Vantor.Tamrix_Start", kStartMethods)};
}  // namespace

VANTOR_MODULE_EXPORTS(kTypes)
