#include "Tamrix_Start.h"

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/FileSystem/Downloader/FileListDwnloader.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/TextAsset.h"
#include "engine/hotupdate/ModuleExports.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"

namespace Vantor {
namespace {

// The loading bar of the start scene, which the module moves on from the code package's share to
// the end while it brings its content in: first the default package's missing files, then the
// login content, each over its share of the bytes.
struct Bar {
  engine::Ref<AOT_Start> start;
  float from = 0;      // where the launcher left the bar
  int64_t total = 0;   // bytes of both downloads
  float split = 0;     // the missing files' share of them

  void Show(float done) const {
    const float value = from + (1.0f - from) * done;
    if (start && start->slider) start->slider->SetValue(value);
    if (start && start->txtProgress)
      start->txtProgress->text = fmt::format("<Color=#FDE6BB>正在同步资源，请稍后：</Color>[{0}%] 总大小[{1}]",
                                             int(std::ceil(value * 100)), kessa::Manager::FormatSize(total));
  }
};

Bar FindBar(int64_t missingBytes, int64_t loginBytes) {
  GlobalObject* root = GlobalObject::Get();
  engine::Ref<engine::SceneObject> startObject = engine::SceneObject::FindActive("AOT_Start");
  Bar bar{startObject ? startObject->Find<AOT_Start>() : engine::Ref<AOT_Start>(),
          root ? root->dllAssetPercent : 0.0f, missingBytes + loginBytes, 0.0f};
  if (bar.total > 0) bar.split = float(missingBytes) / float(bar.total);
  return bar;
}

void LogHello() {
  StreamMgr* facade = StreamMgr::Get();
  engine::Ref<engine::TextAsset> hello = facade ? facade->GetAsset<engine::TextAsset>("hello_txt") : nullptr;
  if (!hello) {
    engine::Log::Error("Tamrix_Start: hello_txt of the default package cannot be read");
    return;
  }
  engine::Log::Info(std::string("Tamrix_Start.Run: hello_txt says \"") + std::string(hello->text()) + "\"");
}

// First the default package's files that are not cached yet (the start-up brings only the code
// package; a changed text or template of the default package comes in here), then the texts, then
// the login content the launcher assembled, then the login scene. Runs on the root object, which
// outlives the start scene.
engine::Routine BringContentThenLogin() {
  GlobalObject* root = GlobalObject::Get();
  std::shared_ptr<KessaDownloader> login = root ? root->loginAssetDwnloader : nullptr;
  StreamMgr* facade = StreamMgr::Get();
  std::shared_ptr<FileListDwnloader> missing = facade ? facade->GetStartDwnloader() : nullptr;
  if (!missing) engine::Log::Error("Tamrix_Start: no package stream to bring the default package up to date");
  // A warm start has nothing missing: no download, no line.
  const bool fetch = missing && !missing->IsAllFinished() && missing->totalSize() > 0;
  const Bar bar = FindBar(fetch ? missing->totalSize() : 0, login ? login->TotalDownloadBytes() : 0);
  if (fetch) {
    engine::Log::Info("Tamrix_Start: default package content " + kessa::Manager::FormatSize(missing->totalSize()));
    missing->DwnloadStart();
    while (missing->keepWaiting()) {
      bar.Show(bar.split * missing->percent());
      co_await engine::wait::NextFrame();
    }
    if (missing->IsAllFinished())
      engine::Log::Info("Tamrix_Start: default package content ready");
    else
      engine::Log::Error("Tamrix_Start: default package content failed to download");
  }
  LogHello();
  if (login) {
    engine::Log::Info("Tamrix_Start: login content " + kessa::Manager::FormatSize(login->TotalDownloadBytes()));
    login->BeginDownload();
    while (!login->IsDone()) {
      bar.Show(bar.split + (1.0f - bar.split) * login->Progress());
      co_await engine::wait::NextFrame();
    }
    if (login->GetStatus() == kessa::OpStatus::Failed)
      engine::Log::Error("Tamrix_Start: login content failed to download");
    else
      engine::Log::Info("Tamrix_Start: login content ready");
  }
  bar.Show(1.0f);
  if (bar.start) bar.start->Hide();
  if (FileSystemMgr* fileSystem = FileSystemMgr::Get()) fileSystem->LoadLogin();
}

}  // namespace

void Tamrix_Start::Run() {
  engine::Log::Info("Tamrix_Start.Run: the logic module has taken over");
  if (GlobalObject* root = GlobalObject::Get()) {
    root->StartRoutine(BringContentThenLogin());
  } else {
    engine::Log::Error("Tamrix_Start: no root object to run the start on");
  }
}

}  // namespace Vantor

namespace {
namespace hu = engine::hotupdate;
constexpr hu::ExportedMethod kStartMethods[] = {{"Run", &Vantor::Tamrix_Start::Run}};
constexpr hu::ExportedType kTypes[] = {hu::ExportType("Vantor.Tamrix_Start", kStartMethods)};
}  // namespace

VANTOR_MODULE_EXPORTS(kTypes)
