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
    if (_isCreated) InitOnce(instance.get());
    return instance.get();
  }
  static T* GetInstance() { return Get(); }
  static T* I() { return Get(); }
  static bool CheckInstance() { return instance != nullptr; }
  static void SetInstance(T* inst) { instance = engine::Ref<T>(inst); }

 protected:
  void OnWake() override {
    Publish(instance, this);
    _isCreated = true;
  }
  void OnDestroy() override {
    if (Unpublish(instance, this)) _isCreated = false;
  }
};

}  // namespace Vantor
