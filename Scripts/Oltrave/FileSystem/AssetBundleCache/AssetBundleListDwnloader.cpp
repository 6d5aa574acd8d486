// Flow:
//   AddAbInfo/PreloadAsset/LoadAssetList collect records (each with its direct dependencies);
//   Prepare queues those neither cached nor shipped and sizes the pass;
//   StartDownloadThread starts threadCount workers (global routines on FileSystemMgr, or scene
//   routines on the facade for background loading) and the master (always global);
//   a worker takes the next record, starts it and polls it each frame; a download whose received
//   byte count has not moved for 5 s is cancelled; failed records go to the failed list;
//   the master, once nothing is queued or running, gives the failed records one more pass, then
//   shows the download-failed dialog (room form in a fish scene, login form elsewhere), whose
//   confirmation grants one more pass; it ends when nothing is left, or when there is no window to
//   ask (the failed records then wait for the next DwnloadStart).
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleListDwnloader.h"

#include <fmt/format.h>

#include <algorithm>

#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/FileSystem/Downloader/AssetRecordList.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Log.h"
#include "engine/player/Time.h"

namespace Vantor {

using Status = AssetBundleFileInfo::EDwnloadStatus;

AssetBundleListDwnloader::~AssetBundleListDwnloader() { DwnloadStop(); }

void AssetBundleListDwnloader::AddAbInfo(AssetBundleFileInfo* abInfo) {
  if (!abInfo) return;
  auto add = [this](AssetBundleFileInfo* info) {
    if (mABCacheInfoSet.insert(info).second) mABCacheInfoList.push_back(AssetBundleFileInfo::Share(info));
  };
  add(abInfo);
  for (AssetBundleFileInfo* dep : abInfo->depList) add(dep);
}

void AssetBundleListDwnloader::PreloadAsset(const std::string& key) {
  StreamMgr* facade = StreamMgr::instance.get();
  if (!facade) return;
  if (AssetBundleFileInfo* info = facade->GetAssetBundleFileInfo(key)) AddAbInfo(info);
}

void AssetBundleListDwnloader::LoadAssetList(const std::string& sceneName) { LoadAssetList(sceneName, sceneName); }

void AssetBundleListDwnloader::LoadAssetList(const std::string& sceneName, const std::string& assetListKey) {
  (void)sceneName;
  if (assetListKey == mLoadedAssetListName) return;
  mLoadedAssetListName = assetListKey;
  StreamMgr* facade = StreamMgr::instance.get();
  engine::Ref<engine::TextAsset> list = facade ? facade->GetAsset<engine::TextAsset>(assetListKey + "_txt") : nullptr;
  if (!list) return;
  const std::string text(list->text());
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line(text.data() + start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    AssetRecordList::commonParser.Parse(line);
    PreloadAsset(AssetRecordList::commonParser.key);
    start = end + 1;
  }
}

uint32_t AssetBundleListDwnloader::GetListMemSize(const std::deque<InfoPtr>& list) {
  uint64_t sum = 0;
  for (const InfoPtr& info : list) sum += static_cast<uint32_t>(std::max(info->size, 0));
  return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

void AssetBundleListDwnloader::Prepare() {
  PerformanceRecorder::Begin("UILoadingWindowLoadLobby dwnload check exists");
  // A new pass when nothing runs: the bytes of an earlier pass no longer count, and its failed
  // records, still missing, are queued again below.
  if (mLoadingList.empty() && mDwnloadQueue.empty()) {
    mLoadedSize = 0;
    mFailedList.clear();
  }
  for (const InfoPtr& info : mABCacheInfoList)
    if (!info->IsABExistInDisk() && !info->IsABExistInPkg()) mDwnloadQueue.push_back(info);
  PerformanceRecorder::End();
  mTotalSize = GetListMemSize(mDwnloadQueue);
}

void AssetBundleListDwnloader::StartDownloadThread(OwnSlot) {
  if (mDwnloadQueue.empty() || !mThreadInfoList.empty()) return;
  FileSystemMgr* host = FileSystemMgr::Get();
  for (int i = 0; i < mConfigInfo.threadCount; ++i) {
    ThreadInfo thread;
    thread.id = i;
    if (mConfigInfo.isBackgroundLoading) {
      thread.coThread = FileSystemMgr::StartSceneCoroutine(Worker(i));
    } else if (host) {
      thread.coThread = host->StartGlobalCoroutine(Worker(i));
    }
    mThreadInfoList.push_back(std::move(thread));
  }
  StartMaster();
}

void AssetBundleListDwnloader::StartMaster() {
  if (!mConfigInfo.enableMasterThread || mMasterRunning) return;
  FileSystemMgr* host = FileSystemMgr::Get();
  if (!host) return;
  mMasterRunning = true;
  mCoMaster = host->StartGlobalCoroutine(Master());
}

void AssetBundleListDwnloader::DwnloadStart() {
  Prepare();
  StartDownloadThread();
  // A master that ended with an earlier pass watches this one too.
  if (!mThreadInfoList.empty() && IsLoading()) StartMaster();
}

void AssetBundleListDwnloader::DwnloadStop() {
  FileSystemMgr* host = FileSystemMgr::instance.get();
  for (const ThreadInfo& thread : mThreadInfoList) {
    if (!thread.coThread) continue;
    if (mConfigInfo.isBackgroundLoading) {
      FileSystemMgr::StopSceneCoroutine(thread.coThread);
    } else if (host) {
      host->StopGlobalCoroutine(thread.coThread);
    }
  }
  mThreadInfoList.clear();
  if (mMasterRunning && host) host->StopGlobalCoroutine(mCoMaster);
  mCoMaster = {};
  mMasterRunning = false;
  // The records in flight go back to the front of the queue, so a later start resumes them.
  for (auto it = mLoadingList.rbegin(); it != mLoadingList.rend(); ++it) {
    (*it)->CancelLoading();
    (*it)->dwnloadedSize = 0;
    if ((*it)->dwnloadStatus == Status::LoadFailed) (*it)->dwnloadStatus = Status::Null;
    mDwnloadQueue.push_front(*it);
  }
  mLoadingList.clear();
}

// Failed records hold a waiter only while a master runs that can still retry them.
bool AssetBundleListDwnloader::keepWaiting() {
  if (IsLoading()) return true;
  return !mFailedList.empty() && mMasterRunning;
}

uint32_t AssetBundleListDwnloader::GetLoadedMemSize() const {
  uint64_t sum = mLoadedSize;
  for (const InfoPtr& info : mLoadingList) sum += static_cast<uint32_t>(std::max(info->dwnloadedSize, 0));
  return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

float AssetBundleListDwnloader::percent() {
  if (mTotalSize == 0) return 1.0f;
  return std::min(1.0f, static_cast<float>(GetLoadedMemSize()) / static_cast<float>(mTotalSize));
}

AssetBundleListDwnloader::InfoPtr AssetBundleListDwnloader::PopInfo() {
  if (mDwnloadQueue.empty()) return nullptr;
  InfoPtr info = mDwnloadQueue.front();
  mDwnloadQueue.pop_front();
  return info;
}

void AssetBundleListDwnloader::Finish(const InfoPtr& record, int workerId) {
  // A file verified into the cache is downloaded, even when it then failed to open.
  if (record->dwnloadStatus == Status::LoadFailed && !record->IsABExistInDisk()) mFailedList.push_back(record);
  mLoadedSize += static_cast<uint32_t>(std::max(record->size, 0));
  std::erase(mLoadingList, record);
  if (FileSystemSetting::showAssetDownloadLog)
    engine::Log::Info(fmt::format("AssetBundleListDwnloader threadid={0} assetName={1} size={2}", workerId,
                                  engine::LogSafe(record->fileName), record->size));
}

engine::Routine AssetBundleListDwnloader::Worker(int id) {
  for (;;) {
    InfoPtr record = PopInfo();
    if (!record) {
      co_await engine::wait::NextFrame();
      continue;
    }
    mLoadingList.push_back(record);
    record->DwnloadStart();
    uint64_t lastReceived = 0;
    double lastChange = engine::Time::realtimeSinceStartup();
    while (record->dwnloadStatus == Status::Loading) {
      record->DwnloadUpdate();
      if (record->webRequest) {
        const uint64_t received = record->webRequest->ReceivedBytes();
        record->dwnloadedSize = static_cast<int>(std::min<uint64_t>(received, INT32_MAX));
        if (received != lastReceived) {
          lastReceived = received;
          lastChange = engine::Time::realtimeSinceStartup();
        }
        const auto result = record->webRequest->Result();
        if (result != engine::net::HttpResult::InProgress && result != engine::net::HttpResult::Success) {
          record->CancelLoading();
          break;
        }
      }
      if (engine::Time::realtimeSinceStartup() - lastChange > kStallSeconds) {
        record->CancelLoading();
        break;
      }
      co_await engine::wait::NextFrame();
    }
    Finish(record, id);
    co_await engine::wait::NextFrame();
  }
}

namespace {
engine::Ref<INetStateWindow> NetStateWindow() {
  FileSystemMgr* host = FileSystemMgr::Get();
  return host ? host->netStateWindow : engine::Ref<INetStateWindow>();
}
}  // namespace

engine::Routine AssetBundleListDwnloader::AskToRetry(std::shared_ptr<int> passes) {
  engine::Ref<INetStateWindow> window = NetStateWindow();
  if (!window) co_return;
  // The confirmation may come after this downloader's routine is gone: it holds the counter itself.
  auto onOK = [passes] { *passes = 0; };
  ILevelStartor* level = ILevelStartor::Get();
  if (level && level->IsFish()) {
    window->ShowRoomAssetDwnloadFailed(onOK);
  } else {
    window->ShowLoginAssetDwnloadFailed(onOK);
  }
  while (window && window->IsNetStateDialogVisible()) co_await engine::wait::NextFrame();
}

engine::Routine AssetBundleListDwnloader::Master() {
  auto passes = std::make_shared<int>(0);
  constexpr int kMaxPasses = 1;
  for (;;) {
    if (!IsLoading()) {
      if (mFailedList.empty()) break;
      co_await engine::wait::Seconds(1.0f);
      if (*passes < kMaxPasses) {
        for (const InfoPtr& info : mFailedList) {
          info->dwnloadedSize = 0;
          mDwnloadQueue.push_back(info);
        }
        mTotalSize = GetListMemSize(mDwnloadQueue);
        mLoadedSize = 0;
        mFailedList.clear();
        ++*passes;
      } else if (!NetStateWindow()) {
        // Nobody to ask: the pass ends as failed, its records kept for a later DwnloadStart.
        engine::Log::Error("AssetBundleListDwnloader: no network-state window to ask about the failed downloads");
        break;
      } else {
        co_await AskToRetry(passes);
      }
    }
    if (FileSystemSetting::showAssetDownloadLog)
      engine::Log::Info(fmt::format("AssetBundleListDwnloader {0} {1} {2}", mLoadingList.size(), mFailedList.size(),
                                    mDwnloadQueue.size()));
    co_await engine::wait::Seconds(1.0f);
  }
  mMasterRunning = false;
}

}  // namespace Vantor
