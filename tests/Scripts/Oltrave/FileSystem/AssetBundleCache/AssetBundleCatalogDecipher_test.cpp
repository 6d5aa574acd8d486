#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogDecipher.h"

#include <gtest/gtest.h>

#include <vector>

#include "Scripts/Oltrave/Base/RC4Util.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"

namespace {

using Vantor::AssetBundleCatalogDecipher;

std::vector<uint8_t> Stored(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 131 + 7);
  return bytes;
}

// Below, at and past the worker's threshold, and not a whole number of pieces: whatever is waited
// for is plain, and in the end every byte is as deciphered in one go.
TEST(AssetBundleCatalogDecipherTest, EveryByteWaitedForIsPlain) {
  const size_t worker = AssetBundleCatalogDecipher::kWorkerBytes, piece = AssetBundleCatalogDecipher::kPieceBytes;
  for (size_t size : {size_t(0), size_t(100), worker - 1, worker, worker + piece * 3 + 5}) {
    const auto stored = Stored(size);
    const auto expected = Vantor::AssetBundleCatalogMgr::DecryptFileReturnNew(stored);
    AssetBundleCatalogDecipher plain(stored);
    ASSERT_EQ(plain.size(), size);
    for (size_t end : {size_t(1), piece, piece + 1, size}) {
      const size_t ready = plain.WaitFor(end);
      ASSERT_GE(ready, std::min(end, size)) << size;
      ASSERT_LE(ready, size);
      EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<long>(ready), plain.bytes().begin()))
          << size << " up to " << ready;
    }
    EXPECT_EQ(plain.WaitFor(size + 10), size);
  }
}

// Dropped before its worker is through: the worker stops and nothing waits for ever.
TEST(AssetBundleCatalogDecipherTest, GoesBeforeTheWorkerIsThrough) {
  for (int i = 0; i < 20; ++i) {
    AssetBundleCatalogDecipher plain(Stored(AssetBundleCatalogDecipher::kWorkerBytes * 8));
    plain.WaitFor(1);
  }
}

}  // namespace
