// Flow of CoDownload: log "begin"; a batch of up to three attempts, each with a fresh downloader
// from CreateDwnloader (none, or nothing to download, ends the routine at once); before the first
// attempt of a batch the size tip when asked for; begin, then every frame move the bar from
// fromPercent to toPercent with the bytes and write the progress text until the downloader is
// done. Success: one frame, the end text and the final bar value. Three failures: the failure window,
// a wait until it is closed, and a new batch.
// The wait predicates capture frame locals by reference: g++ 12 destroys a closure temporary of a
// co_await expression twice, so a capture with a destructor (a Ref) would be released twice.
#include "Scripts/AOTScripts/KessaDwnloaderProcess.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <vector>

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/FileSystem/Downloader/AssetRecordList.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"

namespace Vantor {
namespace {

engine::Routine NotShared() { co_return; }

NetStateWindow* RootWindows() {
  GlobalObject* root = GlobalObject::Get();
  return root ? root->netStateWindow() : nullptr;
}

void SetBar(const engine::Ref<engine::Slider>& slider, float value) {
  if (slider) slider->SetValue(value);
}

void SetText(const engine::Ref<engine::Label>& label, const std::string& text) {
  if (label) label->text = text;
}

// The lines of a preload list, carriage returns at their ends removed, empty lines kept.
std::vector<std::string> ListLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

engine::Routine KessaDwnloaderProcess::CoDownload(engine::Ref<engine::Slider> slider,
                                                 engine::Ref<engine::Label> txtProgress) {
  std::shared_ptr<KessaDwnloaderProcess> self = weak_from_this().lock();
  if (!self) {
    engine::Log::Error("KessaDwnloaderProcess CoDownload: the process is not held in a shared_ptr");
    return NotShared();
  }
  return Run(std::move(self), std::move(slider), std::move(txtProgress));
}

engine::Routine KessaDwnloaderProcess::Run(std::shared_ptr<KessaDwnloaderProcess> self,
                                           engine::Ref<engine::Slider> slider, engine::Ref<engine::Label> txtProgress) {
  const std::string name = self->ClassName();
  engine::Log::Info("KessaDwnloaderLogic " + name + " begin");
  while (true) {
    for (int i = 0; i < kAttemptsPerBatch; ++i) {
      std::shared_ptr<KessaDownloader> dwnloader = self->CreateDwnloader();
      if (!dwnloader || dwnloader->TotalDownloadBytes() < 1) co_return;
      if (i == 0 && self->IsDwnloadTipWindowNeeded()) co_await self->ShowTip();
      dwnloader->BeginDownload();
      ++self->downloadCount;
      while (!dwnloader->IsDone()) {
        const float total = static_cast<float>(dwnloader->TotalDownloadBytes());
        const float fraction = std::clamp(static_cast<float>(dwnloader->CurrentDownloadBytes()) / total, 0.0f, 1.0f);
        const float value = self->fromPercent + (self->toPercent - self->fromPercent) * fraction;
        SetBar(slider, value);
        SetText(txtProgress, ProgressText(value, self->displayTotalBytes));
        co_await engine::wait::NextFrame();
      }
      if (dwnloader->GetStatus() != kessa::OpStatus::Succeeded) {
        engine::Log::Info(fmt::format("KessaDwnloaderLogic {0} failed index:{1}", name, i));
        continue;
      }
      engine::Log::Info("KessaDwnloaderLogic " + name + " success");
      co_await engine::wait::NextFrame();
      if (self->endMsg) SetText(txtProgress, *self->endMsg);
      SetBar(slider, self->toPercent);
      co_await engine::wait::NextFrame();
      co_return;
    }
    engine::Log::Info("KessaDwnloaderLogic " + name + " open failed window");
    self->OpenFailedWindow();
    engine::Ref<NetStateWindow> windows(RootWindows());
    co_await engine::wait::While([&windows] { return windows && windows->IsNetStateDialogVisible(); });
    co_await engine::wait::NextFrame();
  }
}

engine::Routine KessaDwnloaderProcess::ShowTip() {
  NetStateWindow* windows = RootWindows();
  engine::Ref<UINetStateDwnloadTipWindow> tip = windows ? windows->netStateDwnloadTip : nullptr;
  if (!tip) co_return;
  tip->SetProperty("您即将下载游戏资源，约" + kessa::Manager::FormatSize(displayTotalBytes) + "，下载完毕即可进入游戏！");
  tip->Show();
  co_await engine::wait::While([&tip] { return tip && tip->IsVisible(); });
}

std::string KessaDwnloaderProcess::ProgressText(float value, int64_t totalBytes) {
  const int percent = static_cast<int>(std::ceil(value * 100.0f));
  return fmt::format("<Color=#FDE6BB>正在同步资源，请稍后：</Color>[{0}%] 总大小[{1}]", percent,
                     kessa::Manager::FormatSize(totalBytes));
}

void KessaDwnloaderProcess::LoadAssetList(const std::shared_ptr<KessaDownloader>& mainDwnloader,
                                          const std::string& assetListKey) {
  try {
    StreamMgr* facade = StreamMgr::Get();
    if (!mainDwnloader || !facade) return;
    engine::Ref<engine::TextAsset> list = facade->GetAsset<engine::TextAsset>(assetListKey);
    if (!list) return;
    std::vector<std::string> keys;
    for (const std::string& line : ListLines(list->text())) {
      AssetRecordList::commonParser.Parse(line);
      const std::string& key = AssetRecordList::commonParser.key;
      if (!key.empty() && facade->CheckAddressValid(key)) keys.push_back(key);
    }
    auto package = kessa::Manager::defaultPackage();
    if (keys.empty() || !package) return;
    auto op = package->DownloadLocations(keys, kListParallel, kListRetries, kListTimeoutSeconds);
    if (op->totalBytes() > 0) mainDwnloader->Combine(op);
  } catch (const std::exception& e) {
    engine::Log::Error(fmt::format("KessaDwnloaderProcess LoadAssetList {0} failed: {1}", assetListKey, e.what()));
  }
}

std::string KessaDwnloaderProcess::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string full = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  const size_t colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace Vantor
