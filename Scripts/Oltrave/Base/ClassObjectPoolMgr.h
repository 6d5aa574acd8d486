#pragma once
// An empty class kept for the logic module, which names it; the pools themselves are
// ClassObjectPool<T> and ClassObjectPoolForByteArray.

namespace Vantor {

class ClassObjectPoolMgr {
 public:
  ClassObjectPoolMgr() = default;
};

}  // namespace Vantor
