#pragma once
// One load of an enciphered catalog, read whole before anything is committed: the bytes deciphered
// (a large catalog parsed while its later bytes are still being deciphered),
// every count and length checked against what remains, rows with unsafe names or digests left out,
// the rows indexed by name. When a catalog owns the load, each row's dependency positions become
// rows while the row is still in cache; a row naming a position at or after its own waits until
// every row is read, a row that a later row of its name replaces loses its links, and a position
// that names no row is logged only once the catalog has read whole, for the rows that keep their
// name, in row order.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleInfoMap.h"

namespace Vantor {

class AssetBundleCatalogDecipher;
class AssetBundleCatalogMgr;

class AssetBundleCatalogReader {
 public:
  using InfoPtr = std::shared_ptr<AssetBundleFileInfo>;

  // owner: the catalog the rows are linked for, or null to read them unlinked.
  explicit AssetBundleCatalogReader(AssetBundleCatalogMgr* owner) : mOwner(owner) {}

  // False (and a log line) when the bytes are missing or do not read whole; a catalog of another
  // version reads as no rows.
  bool Read(std::optional<std::vector<uint8_t>> stored);
  // Moves the rows read into list and map (either may be null).
  void CommitTo(std::vector<InfoPtr>* list, AssetBundleInfoMap* map);
  // Links the rows that waited for later positions and logs the positions that named no row.
  void FinishLinks();

 private:
  struct Fault {
    size_t row;
    int position;
    const AssetBundleFileInfo* owner;
  };

  void ReadRows(AssetBundleCatalogDecipher& plain);
  static InfoPtr ReadRow(AssetBundleCatalogDecipher& plain, size_t& at);
  static InfoPtr ReadRowIn(std::span<const uint8_t> bytes, size_t& at);
  void Accept(InfoPtr info);
  bool LinksOnlyEarlierRows(const AssetBundleFileInfo& info, size_t row) const;
  void Link(size_t row);
  AssetBundleFileInfo* RowAt(size_t row, const AssetBundleFileInfo& owner, int position);
  void Unlink(AssetBundleFileInfo* info);

  AssetBundleCatalogMgr* mOwner;
  std::vector<InfoPtr> mRows;                 // the rows kept, in file order
  std::vector<AssetBundleFileInfo*> mAt;      // every file position, a left-out row as null
  AssetBundleInfoMap mNames;
  std::vector<size_t> mWaiting;               // positions of rows linked once every row is read
  std::vector<const AssetBundleFileInfo*> mUnlinked;  // rows a later row of their name replaced
  std::vector<Fault> mFaults;
};

}  // namespace Vantor
