#pragma once
// Base component of every singleton: a one-time Init run by the first Get of a singleton kind, and a
// Destroy hook run by its own destruction handler (the singleton kinds replace that handler).
#include "Scripts/Oltrave/Base/TypeName.h"
#include "engine/core/Component.h"
#include "engine/io/Log.h"

namespace Vantor {

class SingletonBase : public engine::Component {
 public:
  // Set just before the first Init made by a kind's Get; Init never runs twice on one component.
  bool __mInited = false;

  virtual void Init() {}

 protected:
  virtual void Destroy() {}
  void OnDestroy() override { Destroy(); }

  // Shared by the three singleton kinds.
  static void InitOnce(SingletonBase* singleton) {
    if (!singleton || singleton->__mInited) return;
    singleton->__mInited = true;
    singleton->Init();
  }
  // The wake handler's part: a second live instance is logged, and the newest takes over.
  template <class T>
  static void Publish(engine::Ref<T>& instance, SingletonBase* self) {
    if (instance) engine::Log::Error("SingletonObject multiple:" + SimpleTypeName<T>());
    instance = engine::Ref<T>(dynamic_cast<T*>(self));
  }
  // The destruction handler's part: only the instance itself clears it, so destroying an older
  // duplicate does not orphan the live one.
  template <class T>
  static bool Unpublish(engine::Ref<T>& instance, SingletonBase* self) {
    if (instance.get() != dynamic_cast<T*>(self)) return false;
    instance.reset();
    return true;
  }
};

}  // namespace Vantor
