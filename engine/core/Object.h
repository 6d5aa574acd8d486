#pragma once
// Base of everything the engine owns and hands out by handle: scene objects, components and assets.
// Code outside the owner holds a Ref<T>, which compares equal to nullptr once the object is gone.
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class Object;

// Shared between an object and every Ref to it; outlives the object so a Ref can tell it is gone.
struct LifeToken {
  Object* object = nullptr;
  bool alive = true;
};

// Held by an object and by every Ref to it. Engine objects and their handles belong to the main
// thread, so the count need not be atomic: copying a handle costs no atomic operation.
using LifeHandle = std::__shared_ptr<LifeToken, __gnu_cxx::_S_single>;

// Raised when code dereferences a Ref whose object is gone (or an empty one).
class NullReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A small run-time type tag, so assets can be asked for by engine type ("give me a text asset").
struct Type {
  const char* name;
  const Type* base;
  bool Is(const Type& other) const {
    for (const Type* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
};

#define ENGINE_TYPE(Class, Base)                                   \
 public:                                                           \
  static const ::engine::Type& StaticType() {                      \
    static const ::engine::Type type{#Class, &Base::StaticType()}; \
    return type;                                                   \
  }                                                                \
  const ::engine::Type& GetType() const override { return StaticType(); }

class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static const Type& StaticType() {
    static const Type type{"Object", nullptr};
    return type;
  }
  virtual const Type& GetType() const { return StaticType(); }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool IsAlive() const { return life_->alive; }
  const LifeHandle& life() const { return life_; }
  // Number of Refs that point at this object (the engine uses it to unload unreferenced assets).
  long RefCount() const { return life_.use_count() - 1; }

 protected:
  // Marks the object gone for every Ref before its memory is released.
  void MarkDead() { life_->alive = false; }

 private:
  std::string name_;
  LifeHandle life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* object) : ptr_(object) {
    if (object) life_ = static_cast<const Object*>(object)->life();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : life_(other.life_), ptr_(other.ptr_) {}

  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return &Deref(); }
  T& operator*() const { return Deref(); }
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    return static_cast<const void*>(a.get()) == static_cast<const void*>(b.get());
  }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  void reset() {
    life_.reset();
    ptr_ = nullptr;
  }

 private:
  template <class U>
  friend class Ref;
  template <class To, class From>
  friend Ref<To> RefCast(const Ref<From>& from);

  T& Deref() const {
    T* p = get();
    if (!p) throw NullReference("the object of this reference has been destroyed or was never set");
    return *p;
  }

  LifeHandle life_;
  T* ptr_ = nullptr;
};

// Checked down-cast: an empty Ref when the object is gone or is not a To.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
  From* p = from.get();
  if (!p) return {};
  To* to = dynamic_cast<To*>(p);
  if (!to) return {};
  Ref<To> out;
  out.life_ = from.life_;
  out.ptr_ = to;
  return out;
}

template <class T>
Ref<T> MakeRef(T* object) {
  return Ref<T>(object);
}

}  // namespace engine
