#pragma once
// A loaded scene: a name and the root objects it owns.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Scene {
 public:
  Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  bool persistent() const { return persistent_; }
  size_t rootCount() const { return roots_.size(); }
  SceneObject& root(size_t index) const { return *roots_.at(index); }

  // Destroys every root object now, running their handlers.
  void DestroyAll();

 private:
  friend class SceneObject;
  friend class World;
  std::string name_;
  bool persistent_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine
