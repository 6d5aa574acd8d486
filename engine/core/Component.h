#pragma once
// A component: behaviour attached to a scene object. The engine calls its handlers at fixed points of
// its life (wake, enable, start, update, late update, fixed update, disable, destroy) and hosts the
// routines it starts; a destroyed or deactivated host stops its routines.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

class SceneObject;
class Transform;
class Routine;
class RoutineHandle;
class World;

class Component : public Object {
  ENGINE_TYPE(Component, Object)

 public:
  Component() = default;
  ~Component() override;

  // The object this component is attached to; valid while the component is alive.
  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the tree.
  bool IsActiveAndEnabled() const;

  // Runs the routine at once up to its first suspension; the engine resumes it afterwards. A routine
  // cannot start on a component whose object is inactive: that logs an error and gives a null handle.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Delayed call by name on scaled time; it never runs once this component is gone.
  void InvokeLater(std::string name, float seconds, std::function<void()> call);
  void CancelLater(std::string_view name);
  bool IsPendingLater(std::string_view name) const;

  template <class T>
  Ref<T> Find() const;

  // Bits that keep a component out of saved scenes (4), builds (16) and the unloading of unused
  // assets (32); the engine stores them for whoever saves or unloads.
  int storageFlags() const { return storageFlags_; }
  void SetStorageFlags(int flags) { storageFlags_ = flags; }

 protected:
  virtual void OnWake() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnFixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class SceneObject;
  friend class World;

  SceneObject* owner_ = nullptr;
  int storageFlags_ = 0;
  bool enabled_ = true;
  bool woken_ = false;
  bool enableDelivered_ = false;
  bool started_ = false;
  bool destroying_ = false;
};

}  // namespace engine
