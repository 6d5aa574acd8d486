#pragma once
// The base of every download wait object: a routine that awaits one resumes once keepWaiting() is
// false. Its operations do nothing by default; subclasses fill them over their own download kind.
#include <cstdint>
#include <string>

#include "engine/routine/WaitObject.h"

namespace Vantor {

class AssetBundleFileInfo;

class FileListDwnloader : public engine::WaitObject {
 public:
  // For the logic module; nothing here sets or reads them.
  int errorCode = 0;
  bool isNetworkLost = false;

  bool keepWaiting() override { return false; }

  virtual void LoadAssetList(const std::string& sceneName) { (void)sceneName; }
  virtual void PreloadAsset(const std::string& key) { (void)key; }
  virtual void DwnloadStart() {}
  virtual void Prepare() {}
  virtual bool IsAllFinished() { return true; }
  // 0 to 1.
  virtual float percent() { return 0; }
  // Bytes to download.
  virtual uint32_t totalSize() { return 0; }
  virtual bool IsStarted() { return false; }
  virtual void StartDownloadThread() {}
  virtual void AddAbInfo(AssetBundleFileInfo* abInfo) { (void)abInfo; }

  // The size text of this object's totalSize().
  std::string GetTotalSizeInString() { return GetTotalSizeInString(totalSize()); }
  // Megabytes rounded to 2 places: "1.5M" above 1 MB, else that rounded figure times 1024 with "K"
  // ("10.24K", "1024K"), so small sizes move in steps of 10.24.
  static std::string GetTotalSizeInString(uint32_t totalSize);
};

}  // namespace Vantor
