#pragma once
// The bundle catalog of the catalog-backed stream: every bundle row with its size, MD5, category,
// protection kind and dependencies, the names of the shipped bundles and the names present in the
// cache. A plain object owned by its stream.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileExistCache.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"

namespace Vantor {

class AssetBundleCatalogMgr {
 public:
  AssetBundleCatalogMgr() = default;
  // Unlinks every row, so a row still held elsewhere no longer points here.
  ~AssetBundleCatalogMgr();
  AssetBundleCatalogMgr(const AssetBundleCatalogMgr&) = delete;
  AssetBundleCatalogMgr& operator=(const AssetBundleCatalogMgr&) = delete;

  AssetBundleFileExistCache& fileExistCache() { return mFileExistCache; }
  const std::vector<std::shared_ptr<AssetBundleFileInfo>>& infos() const { return mInfoList; }
  const std::unordered_set<std::string>& localFileList() const { return mLocalFileList; }
  std::unordered_set<std::string>& GetLocalFileList() { return mLocalFileList; }

  // Rows added by hand (tests and tools); the catalog load adds them from the catalog file.
  void AddInfo(std::shared_ptr<AssetBundleFileInfo> info);

 private:
  std::vector<std::shared_ptr<AssetBundleFileInfo>> mInfoList;
  std::unordered_set<std::string> mLocalFileList;
  AssetBundleFileExistCache mFileExistCache;
};

}  // namespace Vantor
