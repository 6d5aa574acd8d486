#pragma once
// The names present in the bundle cache folder, listed once, so a cache test is a set lookup
// instead of a file-system probe. Trusted only when the listing found at least one file.
#include <string>
#include <unordered_set>

namespace Vantor {

class AssetBundleFileInfo;

class AssetBundleFileExistCache {
 public:
  // Lists the cache folder: the name of every plain file named exactly by a digest.
  void Init();
  bool IsFileExist(const AssetBundleFileInfo& info) const;
  void AddMd5(const std::string& md5);
  // A cached file that turned out unusable and was deleted.
  void RemoveMd5(const std::string& md5);

  bool inited() const { return mInited; }
  const std::unordered_set<std::string>& names() const { return mMd5Set; }

 private:
  std::unordered_set<std::string> mMd5Set;
  bool mInited = false;
};

}  // namespace Vantor
