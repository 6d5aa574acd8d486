/*
 * Recycles byte arrays through one first-in, first-out queue per length. New creates the bucket
 * for a length, and Release fills only buckets that exist. Temporary arrays come from the same
 * buckets but stay owned by the lent list until ReleaseAllTemp returns them. Nothing here locks.
 */
#include "Scripts/Oltrave/Base/ClassObjectPoolForByteArray.h"

#include <fmt/format.h>

#include <limits>

#include "engine/io/Log.h"

namespace Vantor {

ClassObjectPoolForByteArray ClassObjectPoolForByteArray::pool;

std::vector<uint8_t> ClassObjectPoolForByteArray::ClassByteArrayPool::New() {
  if (mByteArrayQueue.empty()) return std::vector<uint8_t>(size_t(mSize), 0);
  std::vector<uint8_t> v = std::move(mByteArrayQueue.front());
  mByteArrayQueue.pop_front();
  return v;
}

void ClassObjectPoolForByteArray::ClassByteArrayPool::Release(std::vector<uint8_t> byteArray) {
  // A bucket must hold a single length, since New hands out its front array unchecked.
  if (byteArray.size() != size_t(mSize)) return;
  mByteArrayQueue.push_back(std::move(byteArray));
}

std::vector<uint8_t> ClassObjectPoolForByteArray::New(int n) {
  if (n < 0) {
    engine::Log::Error(fmt::format("ClassObjectPoolForByteArray.New: negative length {0}", n));
    return {};
  }
  // try_emplace builds a bucket only if length n has none, so queued arrays survive repeated
  // calls.
  return mPool.try_emplace(n, n).first->second.New();
}

void ClassObjectPoolForByteArray::Release(std::vector<uint8_t> byteArray) {
  // Checked before the cast to int, which could otherwise produce a wrong key.
  if (byteArray.size() > size_t(std::numeric_limits<int>::max())) return;
  auto bucket = mPool.find(int(byteArray.size()));
  if (bucket == mPool.end()) return;
  bucket->second.Release(std::move(byteArray));
}

std::span<uint8_t> ClassObjectPoolForByteArray::GetTempByteArray(int n) {
  if (n < 0) {
    engine::Log::Error(fmt::format("ClassObjectPoolForByteArray.GetTempByteArray: negative length {0}", n));
    return {};
  }
  // Moving the vector later keeps its heap block, so the span stays valid while the array is lent.
  return mTmpByteArrayList.emplace_back(New(n));
}

void ClassObjectPoolForByteArray::ReleaseAllTemp() {
  std::vector<std::vector<uint8_t>> lent = std::move(mTmpByteArrayList);
  mTmpByteArrayList.clear();
  for (auto& array : lent) Release(std::move(array));
}

}  // namespace Vantor
