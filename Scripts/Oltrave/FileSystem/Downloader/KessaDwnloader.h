#pragma once
// The download wait object of the package stream: keys and preload lists add the bundles they need
// from the stream's default package into one download of the package manager, begun by
// DwnloadStart. A routine waits on it until that download has ended.
#include <cstdint>
#include <memory>
#include <string>

#include "Scripts/Oltrave/FileSystem/Downloader/FileListDwnloader.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/Package.h"

namespace Vantor {

class KessaStream;

class KessaDwnloader : public FileListDwnloader {
 public:
  static constexpr int kParallel = 5;
  static constexpr int kRetries = 3;
  static constexpr int kTimeoutSeconds = 60;

  // Reads the stream's default package whenever a key is added, so an object made before the
  // package's set-up works once it is set up; the caller may keep this object past the stream.
  explicit KessaDwnloader(KessaStream& stream);

  // True with nothing added, or once the download succeeded; false after a failure.
  bool IsAllFinished() override;
  // Waits until the download succeeded or failed (a failure does not hold a routine for good).
  bool keepWaiting() override;
  float percent() override;
  // The total download bytes, held at 4 GiB - 1 when larger.
  uint32_t totalSize() override;
  // The download is running or has succeeded.
  bool IsStarted() override;

  // LoadAssetList(sceneName, sceneName).
  void LoadAssetList(const std::string& sceneName) override;
  // Adds every key of the preload list "<assetListKey>_txt"; the same list twice in a row once.
  void LoadAssetList(const std::string& sceneName, const std::string& assetListKey);
  void PreloadAsset(const std::string& key) override;
  void DwnloadStart() override;
  void StartDownloadThread() override { DwnloadStart(); }

  const std::shared_ptr<kessa::DownloadJob>& mainDownloader() const { return mMainDownloaderOp; }

 protected:
  std::shared_ptr<kessa::Package> DefaultPackage() const { return *mStreamDefaultPackage; }

  std::shared_ptr<const std::shared_ptr<kessa::Package>> mStreamDefaultPackage;
  std::shared_ptr<kessa::DownloadJob> mMainDownloaderOp;

 private:
  std::string mLoadedAssetListName;
};

}  // namespace Vantor
