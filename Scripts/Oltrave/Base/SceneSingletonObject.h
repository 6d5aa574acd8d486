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

  // Null without a level starter, or when its scene object is gone. Under an inactive scene object
  // the new component wakes only when the object is activated: until then Get answers null and
  // creates no other under that object, and that component becomes the instance when it wakes. A
  // component still waiting under an earlier starter's object does not hold back the current one.
  static T* Get() {
    if (!instance && !WaitingUnderCurrentStarter()) Create();
    InitOnce(instance.get());
    return instance.get();
  }
  static T* GetInstance() { return Get(); }
  static bool CheckInstance() { return instance != nullptr; }

 protected:
  void OnWake() override {
    const SceneSingletonObject* waiting = mWaitingForWake.get();
    if (waiting == this) mWaitingForWake.reset();
    Publish(instance, this);
  }
  void OnDestroy() override { Unpublish(instance, this); }

 private:
  // The component created under an inactive scene object, not woken yet.
  static inline engine::Ref<T> mWaitingForWake;

  static engine::SceneObject* StarterObject() {
    ILevelStartor* starter = ILevelStartor::Get();
    return starter ? starter->gameObject() : nullptr;
  }

  static bool WaitingUnderCurrentStarter() {
    T* waiting = mWaitingForWake.get();
    return waiting && waiting->sceneObject().parent() == StarterObject();
  }

  static void Create() {
    engine::SceneObject* object = StarterObject();
    if (!object || !object->IsAlive()) return;
    SceneObjectExtensionBase::RegisterSingleton<T>(*object);
    if (instance || object->childCount() == 0) return;
    mWaitingForWake = object->child(object->childCount() - 1).template Find<T>();
  }
};

}  // namespace Vantor
