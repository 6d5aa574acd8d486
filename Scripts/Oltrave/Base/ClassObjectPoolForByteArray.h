#pragma once
// Reuse queues of byte arrays by exact length, one bucket per length ever asked for, and a list of
// temporary arrays lent out until ReleaseAllTemp. Arrays handed out by New are the caller's; Release
// moves them back. `pool` is the shared instance of the logic module.
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <vector>

namespace Vantor {

class ClassObjectPoolForByteArray {
 public:
  static ClassObjectPoolForByteArray pool;

  // The oldest released array of n bytes (with the bytes it held), else n zero bytes. A negative n
  // is logged and gives an empty array without a bucket.
  std::vector<uint8_t> New(int n);

  // Kept only when New has been asked for its length; otherwise the array is freed.
  void Release(std::vector<uint8_t> byteArray);

  // New(n), lent: the pool keeps the array and the caller may use the bytes until ReleaseAllTemp.
  std::span<uint8_t> GetTempByteArray(int n);

  // Releases every lent array in the order lent and forgets them.
  void ReleaseAllTemp();

 private:
  class ClassByteArrayPool {
   public:
    explicit ClassByteArrayPool(int n) : mSize(n) {}
    std::vector<uint8_t> New();
    void Release(std::vector<uint8_t> byteArray);

   private:
    std::deque<std::vector<uint8_t>> mByteArrayQueue;
    int mSize;
  };

  std::map<int, ClassByteArrayPool> mPool;
  std::vector<std::vector<uint8_t>> mTmpByteArrayList;
};

}  // namespace Vantor
