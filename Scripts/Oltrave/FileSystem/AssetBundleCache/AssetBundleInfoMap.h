#pragma once
// The catalog's rows by file name: a later row of a name replaces the earlier one in place, and a
// walk visits the names in the order in which they were first added. A name is the row's own
// fileName (not copied), so a row's name must not change while the map holds it.
// The index is an open-addressed table of entry positions tagged with part of the name's hash: a
// load of many rows inserts without a node allocation per row, and a probe reads a row's name only
// when its tag matches.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"

namespace Vantor {

class AssetBundleInfoMap {
 public:
  using Entry = std::pair<std::string_view, std::shared_ptr<AssetBundleFileInfo>>;

  void Reserve(size_t count);
  // Adds the row under its file name; returns the row of that name it replaced, or null.
  AssetBundleFileInfo* Set(std::shared_ptr<AssetBundleFileInfo> info);
  // Sets every row of other in its order, as if each had been set here.
  void Merge(AssetBundleInfoMap&& other);
  AssetBundleFileInfo* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  size_t size() const { return mEntries.size(); }
  bool empty() const { return mEntries.empty(); }
  // The entry at a position of the walk's order, below size().
  const Entry& operator[](size_t position) const { return mEntries[position]; }
  auto begin() const { return mEntries.begin(); }
  auto end() const { return mEntries.end(); }

 private:
  struct Slot {
    uint32_t tag = 0;
    uint32_t entry = 0;  // the entry's position plus one; 0 is an empty slot
  };

  static uint64_t HashOf(std::string_view name);
  // The slot holding name, or the empty slot where it would go (the table is never full).
  size_t Probe(std::string_view name, uint64_t hash) const;
  void Rehash(size_t slotCount);

  std::vector<Entry> mEntries;
  std::vector<Slot> mSlots;  // a power of two long, at most 7/10 full
};

}  // namespace Vantor
