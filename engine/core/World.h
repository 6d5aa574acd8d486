#pragma once
// The live state of the engine: loaded scenes, the roster of components the frame loop calls, the
// destroy queue, delayed calls and pending scene switches. One world at a time; the Player creates
// it and tears it down (tests get a fresh one each).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class World {
 public:
  static World& Get();
  // Destroys every object of every scene (running their handlers) and starts an empty world.
  static void Reset();
  ~World();

  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // Replaces the active scene by an empty one named name, destroying the old scene's objects.
  Scene& SwitchActiveScene(std::string name);

  // Frame phases, in the order the Player calls them.
  void StartNewComponents();
  void FixedUpdate();
  void Update();
  void RunDelayedCalls();
  void LateUpdate();
  void FlushDestroys();

  // Life-cycle delivery.
  void Enroll(Component& component);
  void Refresh(Component& component);
  void RefreshTree(SceneObject& object);
  void DestroyObjectNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void QueueDestroy(Object& object);
  // While building a template's objects, attached components wait; then the tree is refreshed.
  void BeginBuild() { ++building_; }
  void EndBuild() { --building_; }
  bool building() const { return building_ > 0; }
  // Freed memory of destroyed objects is kept until the end of the frame, so code still running on
  // a destroyed object (a handler, a routine step) never touches freed memory.
  void Bury(std::unique_ptr<Object> object) { graveyard_.push_back(std::move(object)); }

  struct DelayedCall {
    Ref<Component> owner;
    std::string name;
    double due;
    std::function<void()> call;
  };
  std::vector<DelayedCall>& delayedCalls() { return delayed_; }

 private:
  World();
  template <class Handler>
  void ForEachLive(Handler handler);
  void Call(Component& component, void (Component::*handler)());
  void DestroyComponentInternal(Component& component);

  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::vector<Ref<Component>> roster_;
  std::vector<Ref<Object>> destroyQueue_;
  std::vector<DelayedCall> delayed_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  int building_ = 0;
};

}  // namespace engine
