#pragma once
// Base component of every singleton: a one-time Init run by the first Get of a singleton kind, and a
// Destroy hook run by its own destruction handler (the singleton kinds replace that handler).
#include "engine/core/Component.h"

namespace Vantor {

class SingletonBase : public engine::Component {
 public:
  // Set just before the first Init made by a kind's Get; Init never runs twice on one component.
  bool __mInited = false;

  virtual void Init() {}

 protected:
  virtual void Destroy() {}
  void OnDestroy() override { Destroy(); }
};

}  // namespace Vantor
