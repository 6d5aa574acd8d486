#pragma once
// A singleton component created by its first Get under the current level starter's scene object; it
// ends with the scene.
#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/Base/SceneObjectExtensionBase.h"
#include "Scripts/Oltrave/Base/SingletonBase.h"
#include "engine/io/Log.h"

namespace Vantor {

template <class T>
class SceneSingletonObject : public SingletonBase {
 public:
  static inline engine::Ref<T> instance;

  // Null without a level starter, or when its scene object is gone.
  static T* Get() {
    if (!instance) {
      ILevelStartor* starter = ILevelStartor::Get();
      engine::SceneObject* object = starter ? starter->gameObject() : nullptr;
      if (object && object->IsAlive()) SceneObjectExtensionBase::RegisterSingleton<T>(*object);
    }
    InitOnce(instance.get());
    return instance.get();
  }
  static T* GetInstance() { return Get(); }
  static bool CheckInstance() { return instance != nullptr; }

 protected:
  void OnWake() override { Publish(instance, this); }
  void OnDestroy() override { Unpublish(instance, this); }
};

}  // namespace Vantor
