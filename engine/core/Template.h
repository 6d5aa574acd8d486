#pragma once
// A template: a stored tree of scene objects with their components and fields, as JSON. Spawning it
// builds a new copy of the tree; references inside it point at its own objects by path.
#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"

namespace engine {

class Template final : public Asset {
  ENGINE_TYPE(Template, Asset)

 public:
  Template(std::string name, nlohmann::json tree) : Asset(std::move(name)), tree_(std::move(tree)) {}
  const nlohmann::json& tree() const { return tree_; }

  // Builds the tree as a root of the active scene, or under parent. Null when the tree is malformed.
  Ref<SceneObject> Spawn(SceneObject* parent = nullptr) const;

 private:
  nlohmann::json tree_;
};

// Builds one object tree from JSON (used by templates and scenes). Logs and returns null when the
// tree is malformed.
Ref<SceneObject> BuildObjectTree(const nlohmann::json& tree, SceneObject* parent);

}  // namespace engine
