#pragma once
// The plain bytes of a stored catalog, deciphered with the catalog cipher's built-in key. A large
// catalog is deciphered a piece at a time, in order, so its reader can parse the start while the
// rest is still being deciphered: a worker thread takes the pieces one after another, and a reader
// that finds the bytes it needs not plain yet deciphers the next piece itself when the worker is not
// at one (a worker that is slow to be scheduled never holds the load up). A small catalog is
// deciphered at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "Scripts/Oltrave/Base/RC4Keystream.h"

namespace Vantor {

class AssetBundleCatalogDecipher {
 public:
  // Catalogs at least this long are deciphered in pieces beside their reader.
  static constexpr size_t kWorkerBytes = 128 << 10;
  static constexpr size_t kPieceBytes = 32 << 10;

  // Takes the stored bytes and deciphers them in place.
  explicit AssetBundleCatalogDecipher(std::vector<uint8_t> stored);
  // Stops the worker after its piece and waits for it.
  ~AssetBundleCatalogDecipher() = default;
  AssetBundleCatalogDecipher(const AssetBundleCatalogDecipher&) = delete;
  AssetBundleCatalogDecipher& operator=(const AssetBundleCatalogDecipher&) = delete;

  size_t size() const { return mPlain.size(); }
  // Returns once the first min(end, size()) bytes are plain, with how many bytes are plain now.
  // Only those may be read.
  size_t WaitFor(size_t end);
  // Every byte, plain or not yet: read only as far as WaitFor allowed.
  std::span<const uint8_t> bytes() const { return mPlain; }

 private:
  // Deciphers the next piece if there is one; false when every byte is plain. Called with mLock.
  bool DecipherNextPiece();

  std::vector<uint8_t> mPlain;
  std::mutex mLock;                         // held while a piece is deciphered
  std::optional<RC4Keystream> mKeystream;   // at the first byte not plain yet
  std::atomic<size_t> mReady{0};            // bytes plain; only grows
  std::jthread mWorker;                     // last: it stops and joins before the rest goes
};

}  // namespace Vantor
