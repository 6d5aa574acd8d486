/*
 * Turns stored catalog bytes into row objects and resolves the positions in their dependency lists
 * into pointers. Read pulls rows one by one through ReadRow, and Accept files each under its
 * position and its name. CommitTo then hands the rows over, and FinishLinks settles what was
 * postponed. The position table and the links hold raw pointers, so the committed rows must stay
 * alive until FinishLinks returns and for as long as their links are used.
 */
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogDecipher.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "engine/io/BinaryReader.h"
#include "engine/io/Log.h"

namespace Vantor {
namespace {

// The smallest row: index, two empty texts, size, category, kind, parameter and two counts.
constexpr size_t kMinRowBytes = 4 + 1 + 4 + 1 + 1 + 4 + 4 + 4 + 4;
// A row is read once this many bytes past its start are plain (or all are); a longer row is read
// again once every byte is.
constexpr size_t kRowWindow = 4096;

}  // namespace

// After a failure partway the rows read so far are still held here, so the result must be checked
// before CommitTo.
bool AssetBundleCatalogReader::Read(std::optional<std::vector<uint8_t>> stored) {
  if (!stored) return false;
  try {
    AssetBundleCatalogDecipher plain(std::move(*stored));
    ReadRows(plain);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[error] catalog read failed:") + e.what());
    return false;
  }
  return true;
}

// Each read runs over the bytes already plain. A row reaching past them is read again once every
// byte is plain, so only a read over the whole catalog can fail, with the offsets of the whole.
AssetBundleCatalogReader::InfoPtr AssetBundleCatalogReader::ReadRow(AssetBundleCatalogDecipher& plain, size_t& at) {
  const size_t ready = plain.WaitFor(at + kRowWindow);
  if (ready < plain.size()) {
    try {
      // A failed attempt leaves the offset at the row's start, because ReadRowIn moves it only
      // after a whole import. The second attempt then begins at the same byte with a fresh row
      // object.
      return ReadRowIn(plain.bytes().first(ready), at);
    } catch (const engine::BinaryReadError&) {
      plain.WaitFor(plain.size());
    }
  }
  return ReadRowIn(plain.bytes(), at);
}

AssetBundleCatalogReader::InfoPtr AssetBundleCatalogReader::ReadRowIn(std::span<const uint8_t> bytes, size_t& at) {
  engine::BinaryReader reader(bytes, at);
  auto info = std::make_shared<AssetBundleFileInfo>();
  info->Import(reader);
  at = reader.position();
  return info;
}

void AssetBundleCatalogReader::ReadRows(AssetBundleCatalogDecipher& plain) {
  engine::BinaryReader head(plain.bytes().first(plain.WaitFor(8)));
  const int32_t version = head.ReadInt32();
  if (version != AssetBundleCatalogMgr::CATALOG_VERSION) {
    engine::Log::Error(fmt::format("[error] catalog version failed:version={}, expect version={}", version,
                                   AssetBundleCatalogMgr::CATALOG_VERSION));
    // Returns instead of throwing, so Read still reports success.
    return;
  }
  const int32_t count = head.ReadInt32();
  size_t at = head.position();
  const size_t left = plain.size() - at;
  // Checked before anything is reserved, so a damaged count cannot ask for huge memory. The
  // smallest row takes 27 bytes: with 270 bytes left, a count of 10 passes and 11 throws. A
  // negative count passes and reads as zero rows.
  if (count > 0 && static_cast<size_t>(count) > left / kMinRowBytes)
    throw engine::BinaryReadError(fmt::format("{} rows cannot fit in the {} bytes left", count, left));
  const size_t rows = static_cast<size_t>(std::max(count, 0));
  mRows.reserve(rows);
  mAt.reserve(rows);
  mNames.Reserve(rows);
  for (size_t i = 0; i < rows; ++i) {
    InfoPtr info = ReadRow(plain, at);
    if (!AssetBundleCatalogMgr::IsValidMd5(info->md5) || !AssetBundleCatalogMgr::IsValidRowName(info->fileName)) {
      engine::Log::Error(fmt::format("[error] catalog row {} left out: fileName={}, md5={}", i, engine::LogSafe(info->fileName),
                                     engine::LogSafe(info->md5)));
      // The null keeps later positions aligned: if row 2 is left out, row 3 is still found at
      // index 3.
      mAt.push_back(nullptr);
      continue;
    }
    info->fileNameWithMd5 = info->GetFileNameWithMd5();
    Accept(std::move(info));
  }
}

void AssetBundleCatalogReader::Accept(InfoPtr info) {
  // Taken before the push, so it equals the row's position in the file.
  const size_t row = mAt.size();
  mAt.push_back(info.get());
  if (mOwner) {
    info->catalog = mOwner;
    if (LinksOnlyEarlierRows(*info, row)) {
      Link(row);
    } else {
      mWaiting.push_back(row);
    }
  }
  // The replaced row stays alive in mRows, so the pointer returned here and the one in mAt remain
  // valid.
  if (AssetBundleFileInfo* earlier = mNames.Set(info)) Unlink(earlier);
  mRows.push_back(std::move(info));
}

// With row 5, positions 2 and 4 link at once, while 5 or 7 makes the row wait. A negative position
// counts as earlier, since no later row could fill it; RowAt then records it as a fault.
bool AssetBundleCatalogReader::LinksOnlyEarlierRows(const AssetBundleFileInfo& info, size_t row) const {
  auto earlier = [row](int position) { return position < 0 || static_cast<size_t>(position) < row; };
  return std::all_of(info.depAssetIndexList.begin(), info.depAssetIndexList.end(), earlier) &&
         std::all_of(info.releaseDepAssetIndexList.begin(), info.releaseDepAssetIndexList.end(), earlier);
}

AssetBundleFileInfo* AssetBundleCatalogReader::RowAt(size_t row, const AssetBundleFileInfo& owner, int position) {
  // Negative positions, positions past the end and left-out rows all end up as faults, and the
  // caller skips the null.
  if (position >= 0 && static_cast<size_t>(position) < mAt.size() && mAt[static_cast<size_t>(position)])
    return mAt[static_cast<size_t>(position)];
  mFaults.push_back(Fault{row, position, &owner});
  return nullptr;
}

void AssetBundleCatalogReader::Link(size_t row) {
  AssetBundleFileInfo& info = *mAt[row];
  info.depList.reserve(info.depList.size() + info.depAssetIndexList.size());
  info.releaseDepList.reserve(info.releaseDepList.size() + info.releaseDepAssetIndexList.size());
  for (int position : info.depAssetIndexList)
    if (AssetBundleFileInfo* dep = RowAt(row, info, position)) info.depList.push_back(dep);
  for (int position : info.releaseDepAssetIndexList)
    if (AssetBundleFileInfo* dep = RowAt(row, info, position)) info.releaseDepList.push_back(dep);
}

// Only the row that keeps a name is linked; the one it replaced stays in the list as read.
void AssetBundleCatalogReader::Unlink(AssetBundleFileInfo* info) {
  // Without an owner no row was linked, so there is nothing to undo.
  if (!mOwner) return;
  info->depList = {};
  info->releaseDepList = {};
  mUnlinked.push_back(info);
}

void AssetBundleCatalogReader::CommitTo(std::vector<InfoPtr>* list, AssetBundleInfoMap* map) {
  if (map) map->Merge(std::move(mNames));
  if (!list) return;
  if (list->empty()) {
    list->swap(mRows);
    return;
  }
  list->reserve(list->size() + mRows.size());
  std::move(mRows.begin(), mRows.end(), std::back_inserter(*list));
  mRows.clear();
}

void AssetBundleCatalogReader::FinishLinks() {
  // Sorted for the binary searches below, which run for each waiting row and each fault.
  std::sort(mUnlinked.begin(), mUnlinked.end());
  const auto unlinked = [this](const AssetBundleFileInfo* info) {
    return std::binary_search(mUnlinked.begin(), mUnlinked.end(), info);
  };
  for (size_t row : mWaiting)
    if (!unlinked(mAt[row])) Link(row);
  // Rows linked early recorded their faults before the waiting ones: row 7 may precede row 3 here.
  // The stable sort restores row order and keeps each row's own faults in the order Link met them.
  std::stable_sort(mFaults.begin(), mFaults.end(), [](const Fault& a, const Fault& b) { return a.row < b.row; });
  for (const Fault& fault : mFaults) {
    // A row can record a fault when it is linked and lose its name only later, so the test belongs
    // here and not in RowAt.
    if (unlinked(fault.owner)) continue;
    engine::Log::Error(fmt::format("[error] catalog dependency {} of {} is not a row", fault.position,
                                   engine::LogSafe(fault.owner->fileName)));
  }
  mFaults.clear();
}

}  // namespace Vantor
