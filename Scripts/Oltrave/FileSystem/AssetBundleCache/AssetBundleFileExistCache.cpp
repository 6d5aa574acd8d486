#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileExistCache.h"

#include <filesystem>

#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "engine/io/Log.h"

namespace Vantor {

void AssetBundleFileExistCache::Init() {
  PerformanceRecorder::Begin("AssetBundleFileExistCache Init");
  try {
    for (const auto& entry : std::filesystem::directory_iterator(AssetBundleFileInfo::GetCacheUrl())) {
      // Only a plain file under an exact digest name is a cached file: a temporary file such as
      // "<MD5>.tmp-<pid>-<n>" or "tmp_<MD5>" is not, and a link is never followed out of the folder.
      if (!std::filesystem::is_regular_file(entry.symlink_status())) continue;
      std::string name = entry.path().filename().string();
      if (AssetBundleCatalogMgr::IsValidMd5(name)) mMd5Set.insert(std::move(name));
    }
    mInited = !mMd5Set.empty();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("AssetBundleFileExistCache Init failed:") + e.what());
  }
  PerformanceRecorder::End();
}

bool AssetBundleFileExistCache::IsFileExist(const AssetBundleFileInfo& info) const {
  if (mInited) return mMd5Set.count(info.md5) > 0;
  std::error_code ec;
  return std::filesystem::exists(AssetBundleFileInfo::GetDiskFileUrl(info.md5), ec);
}

void AssetBundleFileExistCache::AddMd5(const std::string& md5) { mMd5Set.insert(md5); }

void AssetBundleFileExistCache::RemoveMd5(const std::string& md5) { mMd5Set.erase(md5); }

}  // namespace Vantor
