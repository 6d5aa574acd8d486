#pragma once
// A singleton component placed in a scene or added under the root object by code. Its wake handler
// publishes it as the instance; Get never creates one.
#include "Scripts/Oltrave/Base/SingletonBase.h"
#include "Scripts/Oltrave/Base/TypeName.h"
#include "engine/io/Log.h"

namespace Vantor {

template <class T>
class SingletonObject : public SingletonBase {
 public:
  static inline engine::Ref<T> instance;
  static inline bool _isCreated = false;

  static T* Get() {
    T* current = instance.get();
    if (_isCreated && current && !current->__mInited) {
      current->__mInited = true;
      current->Init();
    }
    return instance.get();
  }
  static T* GetInstance() { return Get(); }
  static T* I() { return Get(); }
  static bool CheckInstance() { return instance != nullptr; }
  static void SetInstance(T* inst) { instance = engine::Ref<T>(inst); }

 protected:
  void OnWake() override {
    if (instance) engine::Log::Error("SingletonObject multiple:" + SimpleTypeName<T>());
    instance = engine::Ref<T>(dynamic_cast<T*>(this));
    _isCreated = true;
  }
  // Clears the instance only when it is this component: destroying an older duplicate must not
  // orphan the live one.
  void OnDestroy() override {
    if (instance.get() != dynamic_cast<T*>(this)) return;
    instance.reset();
    _isCreated = false;
  }
};

}  // namespace Vantor
