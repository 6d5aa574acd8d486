#pragma once
// The queued bundle downloader of the catalog-backed stream: collects bundle records from keys,
// preload lists or records handed to it, queues those neither cached nor shipped, and downloads
// the queue with a number of worker routines. A master routine watches the workers once a second,
// sends failed records through one more pass and then asks the player through the download-failed
// dialog whether to try again (with no window to ask, the pass ends as failed). A routine waits on it
// until nothing is queued or running and no master is left to retry the failed records.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "Scripts/Oltrave/FileSystem/Downloader/FileListDwnloader.h"
#include "engine/routine/Routine.h"

namespace Vantor {

class AssetBundleListDwnloader : public FileListDwnloader {
 public:
  using InfoPtr = std::shared_ptr<AssetBundleFileInfo>;

  static inline int MAX_LOADING_COROUTINE = 10;
  static constexpr double kStallSeconds = 5.0;

  class ConfigInfo {
   public:
    int threadCount = MAX_LOADING_COROUTINE;
    bool isBackgroundLoading = false;
    bool enableMasterThread = true;
  };
  class ThreadInfo {
   public:
    int id = 0;
    engine::RoutineHandle coThread;
    int dwnloadSpeed = 0;
  };
  // Marks the downloader's own StartDownloadThread (see there).
  struct OwnSlot {};

  AssetBundleListDwnloader() = default;
  // Stops its routines, which must not outlive it.
  ~AssetBundleListDwnloader() override;

  void SetConfigInfo(ConfigInfo info) { mConfigInfo = info; }
  const ConfigInfo& configInfo() const { return mConfigInfo; }

  void AddAbInfo(AssetBundleFileInfo* abInfo) override;
  void PreloadAsset(const std::string& key) override;
  void LoadAssetList(const std::string& sceneName) override;
  void LoadAssetList(const std::string& sceneName, const std::string& assetListKey);
  void Prepare() override;
  // A new operation that hides the base's rather than overriding it: C++ cannot hide a virtual of
  // the same signature, so it takes a defaulted tag of its own. A call through a FileListDwnloader
  // reference runs the base's do-nothing version; calls on this type, and DwnloadStart, run this.
  virtual void StartDownloadThread(OwnSlot = OwnSlot{});
  void DwnloadStart() override;
  void DwnloadStop();

  bool keepWaiting() override;
  bool IsLoading() const { return !mLoadingList.empty() || !mDwnloadQueue.empty(); }
  bool IsStarted() override { return !mThreadInfoList.empty(); }
  bool IsAllFinished() override { return mTotalSize == 0; }
  uint32_t totalSize() override { return mTotalSize; }
  uint32_t GetLoadedMemSize() const;
  float percent() override;
  static std::string GetTotalSizeInString(uint32_t totalSize) { return FileListDwnloader::GetTotalSizeInString(totalSize); }

  // Views for diagnostics and tests.
  size_t queuedCount() const { return mDwnloadQueue.size(); }
  size_t loadingCount() const { return mLoadingList.size(); }
  size_t failedCount() const { return mFailedList.size(); }
  size_t recordCount() const { return mABCacheInfoList.size(); }
  const std::vector<InfoPtr>& records() const { return mABCacheInfoList; }
  bool isMasterRunning() const { return mMasterRunning; }

 private:
  InfoPtr PopInfo();
  static uint32_t GetListMemSize(const std::deque<InfoPtr>& list);
  engine::Routine Worker(int id);
  engine::Routine Master();
  engine::Routine AskToRetry(std::shared_ptr<int> passes);
  void StartMaster();
  void Finish(const InfoPtr& record, int workerId);

  ConfigInfo mConfigInfo;
  std::vector<ThreadInfo> mThreadInfoList;
  std::vector<InfoPtr> mABCacheInfoList;  // in the order first added
  std::unordered_set<const AssetBundleFileInfo*> mABCacheInfoSet;
  std::deque<InfoPtr> mDwnloadQueue;
  std::vector<InfoPtr> mLoadingList;
  std::vector<InfoPtr> mFailedList;
  uint32_t mTotalSize = 0;
  engine::RoutineHandle mCoMaster;
  bool mMasterRunning = false;
  uint32_t mLoadedSize = 0;
  std::string mLoadedAssetListName;
};

}  // namespace Vantor
