#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogDecipher.h"

#include <gtest/gtest.h>

#include <memory>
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

// Dropped while its worker may still be at it: what the reader waited for is plain as deciphered in
// one go, and the drop stops and joins the worker (a worker left running on the freed bytes is a
// report under the sanitizers, one that never stops hangs the test).
TEST(AssetBundleCatalogDecipherTest, GoesBeforeTheWorkerIsThrough) {
  const auto stored = Stored(AssetBundleCatalogDecipher::kWorkerBytes * 8);
  const auto expected = Vantor::AssetBundleCatalogMgr::DecryptFileReturnNew(stored);
  const size_t ends[] = {1, AssetBundleCatalogDecipher::kPieceBytes + 1, AssetBundleCatalogDecipher::kWorkerBytes};
  for (int round = 0; round < 20; ++round) {
    const size_t end = ends[round % 3];
    auto plain = std::make_unique<AssetBundleCatalogDecipher>(stored);
    const size_t ready = plain->WaitFor(end);
    ASSERT_GE(ready, end);
    ASSERT_LE(ready, stored.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<long>(ready), plain->bytes().begin())) << end;
    plain.reset();
  }
}

}  // namespace
