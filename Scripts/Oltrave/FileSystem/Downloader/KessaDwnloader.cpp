/*
 * Gathers bundle downloads key by key into one job and reports that job's state to the waiting
 * routine. LoadAssetList splits a preload list into lines and passes each key to PreloadAsset,
 * which creates the job or merges into it; DwnloadStart then begins it. Keys have to be added
 * before that start. While there is no job, the object counts as finished.
 */
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDwnloader.h"

#include <algorithm>
#include <limits>

#include "Scripts/Oltrave/FileSystem/Downloader/AssetRecordList.h"
#include "Scripts/Oltrave/FileSystem/Kessa/KessaStream.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Log.h"

namespace Vantor {

using kessa::OpStatus;

KessaDwnloader::KessaDwnloader(KessaStream& stream) : mStreamDefaultPackage(stream.defaultPackageSlot()) {}

bool KessaDwnloader::IsAllFinished() { return !mMainDownloaderOp || mMainDownloaderOp->status() == OpStatus::Succeeded; }

// A failed job never makes IsAllFinished true, so without this test the routine would wait
// forever. After resuming, the caller tells success from failure through IsAllFinished.
bool KessaDwnloader::keepWaiting() {
  if (mMainDownloaderOp && mMainDownloaderOp->status() == OpStatus::Failed) return false;
  return !IsAllFinished();
}

float KessaDwnloader::percent() { return mMainDownloaderOp ? mMainDownloaderOp->progress() : 1.0f; }

uint32_t KessaDwnloader::totalSize() {
  if (!mMainDownloaderOp) return 0;
  constexpr int64_t kMax = std::numeric_limits<uint32_t>::max();
  // Clamped before the cast, which would otherwise wrap: 5 GiB would read as 1 GiB instead of
  // 4294967295.
  return static_cast<uint32_t>(std::clamp<int64_t>(mMainDownloaderOp->totalBytes(), 0, kMax));
}

bool KessaDwnloader::IsStarted() {
  if (!mMainDownloaderOp) return false;
  const OpStatus status = mMainDownloaderOp->status();
  return status == OpStatus::Processing || status == OpStatus::Succeeded;
}

void KessaDwnloader::LoadAssetList(const std::string& sceneName) { LoadAssetList(sceneName, sceneName); }

void KessaDwnloader::LoadAssetList(const std::string& sceneName, const std::string& assetListKey) {
  (void)sceneName;
  // Only the last name is remembered, so loading A, B and then A reads A again.
  if (assetListKey == mLoadedAssetListName) return;
  mLoadedAssetListName = assetListKey;
  StreamMgr* facade = StreamMgr::Get();
  engine::Ref<engine::TextAsset> list = facade ? facade->GetAsset<engine::TextAsset>(assetListKey + "_txt") : nullptr;
  if (!list) return;
  const std::string text(list->text());
  size_t start = 0;
  // A text ending in a newline yields one last empty line; its key parses as empty and
  // PreloadAsset skips it.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    AssetRecordList::commonParser.Parse(line);
    // The call is virtual, so a subclass that ignores PreloadAsset adds nothing from a list
    // either. The key has to be used before the next Parse overwrites the shared parser.
    PreloadAsset(AssetRecordList::commonParser.key);
    start = end + 1;
  }
}

void KessaDwnloader::PreloadAsset(const std::string& key) {
  if (key.empty()) return;
  std::shared_ptr<kessa::Package> package = DefaultPackage();
  if (!package) {
    engine::Log::Error("KessaDwnloader PreloadAsset: no default package for " + engine::LogSafe(key));
    return;
  }
  // Each call asks for a job covering just this key; the first one becomes the main job and later
  // ones are folded into it.
  auto op = package->DownloadLocations({key}, kParallel, kRetries, kTimeoutSeconds);
  if (!mMainDownloaderOp) {
    mMainDownloaderOp = std::move(op);
    return;
  }
  mMainDownloaderOp->Merge(*op);  // refused (and logged by the manager) once the download began
}

void KessaDwnloader::DwnloadStart() {
  // Only a job that has not begun is started, so repeated calls are harmless and a failed job is
  // not restarted here.
  if (!mMainDownloaderOp || mMainDownloaderOp->status() != OpStatus::None) return;
  mMainDownloaderOp->Start();
}

}  // namespace Vantor
