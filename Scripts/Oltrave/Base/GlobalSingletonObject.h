#pragma once
// A singleton component created by its first Get as a child named after the type under the root
// object "GlobalObject"; it lives as long as the root.
#include "Scripts/Oltrave/Base/SceneObjectExtensionBase.h"
#include "Scripts/Oltrave/Base/SingletonBase.h"
#include "engine/io/Log.h"

namespace Vantor {

template <class T>
class GlobalSingletonObject : public SingletonBase {
 public:
  static inline engine::Ref<T> instance;

  // Null when the root object does not exist.
  static T* Get() {
    if (!instance) {
      if (auto root = engine::SceneObject::FindActive("GlobalObject"))
        SceneObjectExtensionBase::RegisterSingleton<T>(*root);
    }
    InitOnce(instance.get());
    return instance.get();
  }
  static T* GetInstance() { return Get(); }
  static T* I() { return Get(); }
  static bool CheckInstance() { return instance != nullptr; }

 protected:
  void OnWake() override { Publish(instance, this); }
  void OnDestroy() override { Unpublish(instance, this); }
};

}  // namespace Vantor
