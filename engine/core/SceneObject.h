#pragma once
// A scene object: a named node of the scene tree that owns its components and its children. Roots
// belong to a scene; objects marked to survive scene loads move to the persistent scene.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class SceneObject final : public Object {
  ENGINE_TYPE(SceneObject, Object)

 public:
  // A new active root object in the active scene, or a child of parent.
  static Ref<SceneObject> Create(std::string name);
  static Ref<SceneObject> Create(std::string name, SceneObject& parent);
  // The first active object of that name, in load order over all loaded scenes (persistent last).
  static Ref<SceneObject> FindActive(std::string_view name);

  ~SceneObject() override;

  Ref<SceneObject> ref() { return Ref<SceneObject>(this); }
  Transform& transform() const { return *transform_; }
  SceneObject* parent() const { return parent_; }
  Scene* scene() const { return scene_; }
  size_t childCount() const { return children_.size(); }
  SceneObject& child(size_t index) const { return *children_.at(index); }
  Ref<SceneObject> FindChild(std::string_view name) const;  // direct child by name
  Ref<SceneObject> FindPath(std::string_view path) const;   // "a/b/c" below this object
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Re-parents this object (null: a root of its scene), keeping its world placement when asked.
  void SetParent(SceneObject* parent, bool keepWorld = true);

  // The layer (0 to 31) that cameras' culling masks select by its bit.
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer < 0 || layer > 31 ? 0 : layer; }

  void Activate(bool active);
  bool activeSelf() const { return activeSelf_; }
  bool activeInTree() const;

  // Moves this root (or the root above it) to the persistent scene.
  void KeepAcrossLoads();

  // Adds a component; its wake handler (and enable handler, when active) run inside this call. On an
  // inactive object they wait for its activation.
  template <class T, class... Args>
  Ref<T> Attach(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    AttachComponent(std::move(component));
    return Ref<T>(raw);
  }

  // Component of type T on this object.
  template <class T>
  Ref<T> Find() const {
    for (auto& c : components_)
      if (c->IsAlive() && !c->destroying_)
        if (auto* t = dynamic_cast<T*>(c.get())) return Ref<T>(t);
    return {};
  }
  template <class T>
  bool Has() const {
    return static_cast<bool>(Find<T>());
  }
  // Every component of type T (subtypes included) on this object, in component order.
  template <class T>
  std::vector<Ref<T>> FindAll() const {
    std::vector<Ref<T>> out;
    for (auto& c : components_)
      if (c->IsAlive() && !c->destroying_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(Ref<T>(t));
    return out;
  }
  // On this object, then its ancestors.
  template <class T>
  Ref<T> FindInParents() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto r = o->Find<T>()) return r;
    return {};
  }
  // On this object, then its descendants in pre-order; inactive objects only when asked.
  template <class T>
  Ref<T> FindInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInTree()) return {};
    if (auto r = Find<T>()) return r;
    for (auto& child : children_)
      if (auto r = child->FindInChildren<T>(includeInactive)) return r;
    return {};
  }
  template <class T>
  std::vector<Ref<T>> FindAllInChildren(bool includeInactive = false) const {
    std::vector<Ref<T>> out;
    CollectInChildren<T>(includeInactive, out);
    return out;
  }

 private:
  friend class World;
  friend class Scene;
  friend class Transform;
  explicit SceneObject(std::string name);

  template <class T>
  void CollectInChildren(bool includeInactive, std::vector<Ref<T>>& out) const {
    if (!includeInactive && !activeInTree()) return;
    for (auto& c : components_)
      if (c->IsAlive() && !c->destroying_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(Ref<T>(t));
    for (auto& child : children_) child->CollectInChildren<T>(includeInactive, out);
  }

  void AttachComponent(std::unique_ptr<Component> component);
  std::unique_ptr<SceneObject> DetachFromOwner();
  void SetSceneRecursive(Scene* scene);

  Transform* transform_ = nullptr;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool destroying_ = false;
  int layer_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
};

template <class T>
Ref<T> Component::Find() const {
  return owner_->Find<T>();
}

// Destroys at the end of the frame; DestroyNow at once. Children go first, and every destruction
// handler runs.
void Destroy(Object* object);
void DestroyNow(Object* object);
template <class T>
void Destroy(const Ref<T>& ref) {
  Destroy(static_cast<Object*>(ref.get()));
}
template <class T>
void DestroyNow(const Ref<T>& ref) {
  DestroyNow(static_cast<Object*>(ref.get()));
}

}  // namespace engine
