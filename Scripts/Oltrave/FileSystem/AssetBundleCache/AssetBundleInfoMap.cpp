/*
 * Keeps rows in an insertion-ordered vector and finds them by name through a linear-probing table
 * of positions. Lookup, insertion and rebuilding all go through one probe, which needs a non-empty
 * table with a free slot, so insertion grows the table first.
 */
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleInfoMap.h"

#include <functional>

namespace Vantor {
namespace {

constexpr size_t kMinSlots = 16;

// Room for count entries at most 7/10 full.
size_t SlotsFor(size_t count) {
  // Ten entries stay at 16 slots (112 against 110); eleven need 32 (112 against 120).
  size_t slots = kMinSlots;
  while (slots * 7 < count * 10 + 10) slots *= 2;
  return slots;
}

uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

}  // namespace

uint64_t AssetBundleInfoMap::HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

size_t AssetBundleInfoMap::Probe(std::string_view name, uint64_t hash) const {
  const size_t mask = mSlots.size() - 1;
  const uint32_t tag = TagOf(hash);
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = mSlots[at];
    if (slot.entry == 0) return at;
    if (slot.tag == tag && mEntries[slot.entry - 1].first == name) return at;
  }
}

void AssetBundleInfoMap::Rehash(size_t slotCount) {
  mSlots.assign(slotCount, Slot{});
  for (size_t i = 0; i < mEntries.size(); ++i) {
    const uint64_t hash = HashOf(mEntries[i].first);
    mSlots[Probe(mEntries[i].first, hash)] = Slot{TagOf(hash), static_cast<uint32_t>(i + 1)};
  }
}

void AssetBundleInfoMap::Reserve(size_t count) {
  mEntries.reserve(count);
  const size_t slots = SlotsFor(count);
  if (slots > mSlots.size()) Rehash(slots);
}

AssetBundleFileInfo* AssetBundleInfoMap::Set(std::shared_ptr<AssetBundleFileInfo> info) {
  // Must precede taking the slot reference below, since rehashing reassigns the slots.
  if (SlotsFor(mEntries.size() + 1) > mSlots.size()) Rehash(SlotsFor(mEntries.size() + 1));
  const std::string_view name = info->fileName;
  const uint64_t hash = HashOf(name);
  Slot& slot = mSlots[Probe(name, hash)];
  if (slot.entry == 0) {
    slot = Slot{TagOf(hash), static_cast<uint32_t>(mEntries.size() + 1)};
    mEntries.emplace_back(name, std::move(info));
    return nullptr;
  }
  // The key moves to the new row's own name, which lives as long as the entry.
  Entry& entry = mEntries[slot.entry - 1];
  // The map gives up its share on the next line, so the returned pointer is usable only while
  // another owner holds that row.
  AssetBundleFileInfo* replaced = entry.second.get();
  entry = Entry(name, std::move(info));
  return replaced;
}

void AssetBundleInfoMap::Merge(AssetBundleInfoMap&& other) {
  if (empty()) {
    *this = std::move(other);
    return;
  }
  // An upper bound, as names present in both maps take one entry.
  Reserve(size() + other.size());
  for (Entry& entry : other.mEntries) Set(std::move(entry.second));
  // Drops the entries left with null rows by the moves above.
  other = AssetBundleInfoMap();
}

AssetBundleFileInfo* AssetBundleInfoMap::Find(std::string_view name) const {
  if (mSlots.empty()) return nullptr;
  const Slot& slot = mSlots[Probe(name, HashOf(name))];
  return slot.entry == 0 ? nullptr : mEntries[slot.entry - 1].second.get();
}

}  // namespace Vantor
