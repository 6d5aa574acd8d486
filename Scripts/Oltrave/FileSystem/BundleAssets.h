#pragma once
// The asset index: asset key to name, extension and bundle name, with side lists of loading, window
// and audio keys. Read from the text form ("bundle_assets") or the binary form.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Scripts/Oltrave/FileSystem/BundleAssetInfo.h"
#include "engine/core/TextAsset.h"

namespace Vantor {

class BundleAssets {
 public:
  std::vector<std::string> loadingRelAssetList;
  std::vector<std::string> gameWindowRelAssetList;
  std::vector<std::string> lobbyWindowRelAssetList;
  std::vector<std::string> commonWindowRelAssetList;
  std::vector<std::string> additionalAudioController;

  void AddKey(const std::string& key, const std::string& name, const std::string& ext, const std::string& streamName);
  void AddKey(BundleAssetInfo info);
  // The row of the key; null for an empty key and for a key without a row.
  const BundleAssetInfo* GetStreamName(std::string_view key) const;
  const std::vector<std::string>& GetLoadingRelAssetList() const { return loadingRelAssetList; }
  void Load(const engine::TextAsset* textBundleAssets);
  void LoadBinary(const engine::TextAsset* textBundleAssets);
  void RemoveRootDir();
  void RemoveAtFlag();
  size_t size() const { return mAssetsDic.size(); }

 private:
  std::unordered_map<std::string, BundleAssetInfo> mAssetsDic;
};

}  // namespace Vantor
