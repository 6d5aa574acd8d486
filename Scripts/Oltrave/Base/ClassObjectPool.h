#pragma once
// Reuse queue without limit for instances of a default-constructible class: New takes the oldest
// released instance (as it was released, not reset) or makes one. The pool owns what it holds;
// what New hands out is the caller's, and Release moves it back in.
#include <concepts>
#include <deque>
#include <memory>

#include "engine/io/Log.h"

namespace Vantor {

template <std::default_initializable T>
class ClassObjectPool {
 public:
  std::unique_ptr<T> New() {
    if (mInstanceList.empty()) return std::make_unique<T>();
    std::unique_ptr<T> v = std::move(mInstanceList.front());
    mInstanceList.pop_front();
    return v;
  }

  // Nothing released is kept as nothing: New never hands out null.
  void Release(std::unique_ptr<T> v) {
    if (!v) {
      engine::Log::Warning("ClassObjectPool.Release: null instance ignored");
      return;
    }
    mInstanceList.push_back(std::move(v));
  }

  int count() const { return int(mInstanceList.size()); }

 private:
  std::deque<std::unique_ptr<T>> mInstanceList;
};

}  // namespace Vantor
