/*
 * Turns the stored bytes plain in place, shared between a worker thread and the reader. Both call
 * DecipherNextPiece under mLock, which keeps the keystream position and mReady in step. The
 * release store to mReady, paired with the acquire load in WaitFor, makes the deciphered bytes
 * visible to the reader.
 */
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogDecipher.h"

#include <algorithm>
#include <system_error>

#include "Scripts/Oltrave/Base/RC4Util.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "engine/io/Log.h"

namespace Vantor {

AssetBundleCatalogDecipher::AssetBundleCatalogDecipher(std::vector<uint8_t> stored) : mPlain(std::move(stored)) {
  if (mPlain.size() < kWorkerBytes) {
    AssetBundleCatalogMgr::DecryptFile(mPlain);
    mReady.store(mPlain.size(), std::memory_order_release);
    return;
  }
  try {
    mKeystream.emplace(RC4Util::GetBuiltinKey());
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());  // as a failed decipher in one go: the bytes stay as stored
    // Marking everything ready keeps WaitFor from reaching DecipherNextPiece, which needs the
    // keystream that was not made.
    mReady.store(mPlain.size(), std::memory_order_release);
    return;
  }
  try {
    mWorker = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        // Released after each piece, which gives the reader its chance to take one.
        std::lock_guard lock(mLock);
        if (!DecipherNextPiece()) return;
      }
    });
  } catch (const std::system_error& e) {
    // The reader deciphers every piece as it needs it.
    engine::Log::Warning(std::string("catalog decipher has no worker: ") + e.what());
  }
}

bool AssetBundleCatalogDecipher::DecipherNextPiece() {
  const size_t at = mReady.load(std::memory_order_relaxed);
  if (at >= mPlain.size()) return false;
  // A 130 KiB catalog takes four pieces of 32 KiB and one of 2 KiB.
  const size_t count = std::min(kPieceBytes, mPlain.size() - at);
  mKeystream->Apply(std::span(mPlain).subspan(at, count));
  mReady.store(at + count, std::memory_order_release);
  mReady.notify_all();
  return true;
}

size_t AssetBundleCatalogDecipher::WaitFor(size_t end) {
  const size_t target = std::min(end, mPlain.size());
  size_t ready = mReady.load(std::memory_order_acquire);
  while (ready < target) {
    if (std::unique_lock lock(mLock, std::try_to_lock); lock.owns_lock()) {
      DecipherNextPiece();
    } else {
      // Returns at once if mReady has already moved past the value read, so a notification sent in
      // between is not missed.
      mReady.wait(ready, std::memory_order_acquire);  // the worker is at a piece
    }
    ready = mReady.load(std::memory_order_acquire);
  }
  return ready;
}

}  // namespace Vantor
