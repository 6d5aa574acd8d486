/*
 * Answers whether a bundle is cached from a set of digests that Init fills, or by probing the disk
 * while no listing has succeeded; AddMd5 and RemoveMd5 keep the set in step with later changes.
 */
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileExistCache.h"

#include <filesystem>

#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "engine/io/Log.h"

namespace Vantor {

void AssetBundleFileExistCache::Init() {
  PerformanceRecorder::Begin("AssetBundleFileExistCache Init");
  try {
    for (const auto& entry : std::filesystem::directory_iterator(AssetBundleFileInfo::GetCacheUrl())) {
      if (!entry.is_regular_file()) continue;
      // An unfinished "tmp_" download keeps its prefix here, so it does not match a digest.
      mMd5Set.insert(entry.path().stem().string());
    }
    // Not reached when the listing throws, so names gathered before that do not switch lookups to
    // the set.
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
