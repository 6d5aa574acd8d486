#pragma once
// The catalog's rows by file name: a later row of a name replaces the earlier one in place, and a
// walk visits the names in the order in which they were first added. A name is the row's own
// fileName (not copied), so a row's name must not change while the map holds it.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"

namespace Vantor {

class AssetBundleInfoMap {
 public:
  using Entry = std::pair<std::string_view, std::shared_ptr<AssetBundleFileInfo>>;

  void Reserve(size_t count) {
    mEntries.reserve(count);
    mIndex.reserve(count);
  }
  void Set(std::shared_ptr<AssetBundleFileInfo> info) {
    const std::string_view name = info->fileName;
    auto [it, added] = mIndex.try_emplace(name, mEntries.size());
    if (added) {
      mEntries.emplace_back(name, std::move(info));
      return;
    }
    // The key moves to the new row's own name, which lives as long as the entry.
    const size_t at = it->second;
    mIndex.erase(it);
    mIndex.emplace(name, at);
    mEntries[at] = Entry(name, std::move(info));
  }
  AssetBundleFileInfo* Find(std::string_view name) const {
    auto it = mIndex.find(name);
    return it == mIndex.end() ? nullptr : mEntries[it->second].second.get();
  }
  bool Contains(std::string_view name) const { return mIndex.count(name) > 0; }
  size_t size() const { return mEntries.size(); }
  bool empty() const { return mEntries.empty(); }
  auto begin() const { return mEntries.begin(); }
  auto end() const { return mEntries.end(); }

 private:
  std::vector<Entry> mEntries;
  std::unordered_map<std::string_view, size_t> mIndex;
};

}  // namespace Vantor
