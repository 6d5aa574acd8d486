#pragma once
// The catalog's rows by file name: a later row of a name replaces the earlier one in place, and a
// walk visits the names in the order in which they were first added.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vantor {

class AssetBundleFileInfo;

class AssetBundleInfoMap {
 public:
  using Entry = std::pair<std::string, std::shared_ptr<AssetBundleFileInfo>>;

  void Set(const std::string& name, std::shared_ptr<AssetBundleFileInfo> info) {
    auto [it, added] = mIndex.try_emplace(name, mEntries.size());
    if (added) {
      mEntries.emplace_back(name, std::move(info));
      return;
    }
    mEntries[it->second].second = std::move(info);
  }
  AssetBundleFileInfo* Find(const std::string& name) const {
    auto it = mIndex.find(name);
    return it == mIndex.end() ? nullptr : mEntries[it->second].second.get();
  }
  bool Contains(const std::string& name) const { return mIndex.count(name) > 0; }
  size_t size() const { return mEntries.size(); }
  bool empty() const { return mEntries.empty(); }
  auto begin() const { return mEntries.begin(); }
  auto end() const { return mEntries.end(); }

 private:
  std::vector<Entry> mEntries;
  std::unordered_map<std::string, size_t> mIndex;
};

}  // namespace Vantor
