#pragma once
// Contract of the per-scene level starter (login, lobby or fish scene), implemented by the logic
// module, which publishes the current one as the instance.
#include "engine/core/InterfaceRef.h"
#include "engine/core/SceneObject.h"

namespace Vantor {

class ILevelStartor {
 public:
  virtual ~ILevelStartor() = default;
  virtual bool IsLogin() = 0;
  virtual bool IsLobby() = 0;
  virtual bool IsFish() = 0;
  // The level starter's scene object.
  virtual engine::SceneObject* gameObject() = 0;

  static inline engine::InterfaceRef<ILevelStartor> instance;
  static ILevelStartor* Get() { return instance.get(); }
};

}  // namespace Vantor
