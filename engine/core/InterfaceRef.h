#pragma once
// A handle to an interface implemented by an engine object (a component implementing a contract).
// Like Ref<T>, it compares equal to nullptr once the object behind it is destroyed.
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class I>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  InterfaceRef(std::nullptr_t) {}
  template <class C>
    requires(std::is_base_of_v<Object, C> && std::is_convertible_v<C*, I*>)
  InterfaceRef(C* object) {
    if (!object) return;
    ptr_ = object;
    life_ = static_cast<const Object*>(object)->life();
  }
  template <class C>
    requires(std::is_base_of_v<Object, C> && std::is_convertible_v<C*, I*>)
  InterfaceRef(const Ref<C>& ref) : InterfaceRef(ref.get()) {}

  I* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  I* operator->() const {
    I* p = get();
    if (!p) throw NullReference("the object behind this interface has been destroyed or was never set");
    return p;
  }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const InterfaceRef& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const InterfaceRef& a, const InterfaceRef& b) { return a.get() == b.get(); }

 private:
  I* ptr_ = nullptr;
  LifeHandle life_;
};

}  // namespace engine
