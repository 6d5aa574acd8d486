/*
 * Implements the scene tree. Ownership runs downward through unique_ptr lists, a scene's roots and
 * each object's children, while parent_ and scene_ are plain back pointers that must be kept in
 * step with those lists. To move an object, DetachFromOwner hands its ownership to the caller,
 * which puts it in the new list and then updates scene_ for the whole subtree. New components and
 * changes of the active state are passed on to the World.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"

namespace engine {

// The transform is put in directly rather than through AttachComponent, so it is not enrolled with
// the World here. It is the first entry in components_.
SceneObject::SceneObject(std::string name) : Object(std::move(name)) {
  auto transform = std::make_unique<Transform>();
  transform_ = transform.get();
  transform_->owner_ = this;
  transform_->woken_ = true;  // a transform has no handlers of its own
  components_.push_back(std::move(transform));
}

SceneObject::~SceneObject() = default;

Ref<SceneObject> SceneObject::Create(std::string name) {
  Scene& scene = World::Get().activeScene();
  // Plain new is needed because the constructor is private and make_unique cannot reach it.
  std::unique_ptr<SceneObject> object(new SceneObject(std::move(name)));
  SceneObject* raw = object.get();
  raw->scene_ = &scene;
  scene.roots_.push_back(std::move(object));
  return raw->ref();
}

Ref<SceneObject> SceneObject::Create(std::string name, SceneObject& parent) {
  std::unique_ptr<SceneObject> object(new SceneObject(std::move(name)));
  SceneObject* raw = object.get();
  raw->parent_ = &parent;
  raw->scene_ = parent.scene_;
  parent.children_.push_back(std::move(object));
  return raw->ref();
}

namespace {
SceneObject* FindActiveIn(SceneObject& object, std::string_view name) {
  // An inactive object hides its whole subtree from the search, so a match needs no separate check
  // of its ancestors.
  if (!object.activeSelf()) return nullptr;
  if (object.name() == name) return &object;
  for (size_t i = 0; i < object.childCount(); ++i)
    if (auto* found = FindActiveIn(object.child(i), name)) return found;
  return nullptr;
}
SceneObject* FindActiveInScene(Scene& scene, std::string_view name) {
  for (size_t i = 0; i < scene.rootCount(); ++i)
    if (auto* found = FindActiveIn(scene.root(i), name)) return found;
  return nullptr;
}
}  // namespace

Ref<SceneObject> SceneObject::FindActive(std::string_view name) {
  World& world = World::Get();
  if (auto* found = FindActiveInScene(world.activeScene(), name)) return found->ref();
  if (auto* found = FindActiveInScene(world.persistentScene(), name)) return found->ref();
  return {};
}

// Inactive children are found too, but not those being destroyed. Among children of the same name
// the first one wins.
Ref<SceneObject> SceneObject::FindChild(std::string_view name) const {
  for (auto& child : children_)
    if (child->name() == name && !child->destroying_) return child->ref();
  return {};
}

// Empty parts and "." are skipped, so "a//b/." leads to the same object as "a/b", and an empty
// path yields this object itself. The first part without a match ends the walk with an empty Ref.
Ref<SceneObject> SceneObject::FindPath(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    Ref<SceneObject> next = at->FindChild(part);
    if (!next) return {};
    at = next.get();
  }
  return const_cast<SceneObject*>(at)->ref();
}

bool SceneObject::activeInTree() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::Activate(bool active) {
  if (activeSelf_ == active || destroying_) return;
  // Below an inactive ancestor only the flag changes: the object is inactive in the tree either
  // way, so there is nothing to refresh.
  const bool parentActive = !parent_ || parent_->activeInTree();
  activeSelf_ = active;
  if (parentActive) World::Get().RefreshTree(*this);
}

// The owner is set and the component stored before the World hears of it, because Refresh may run
// handlers that look at their object.
void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  World& world = World::Get();
  world.Enroll(*raw);
  world.Refresh(*raw);
}

std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
  auto take = [this](std::vector<std::unique_ptr<SceneObject>>& list) -> std::unique_ptr<SceneObject> {
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return nullptr;
    // Ownership is moved out before the erase; erasing first would delete the object.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    return owned;
  };
  std::unique_ptr<SceneObject> owned;
  if (parent_) owned = take(parent_->children_);
  else if (scene_) owned = take(scene_->roots_);
  parent_ = nullptr;
  return owned;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_ || destroying_) return;
  // Walks up from the new parent. Meeting this object there would mean a cycle of owners cut off
  // from every scene root.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::Error("SetParent: an object cannot become a child of itself or of its descendants");
      return;
    }
  // These values are read while the old parent is still linked, since DetachFromOwner clears
  // parent_.
  const bool wasActive = activeInTree();
  const Vector3 worldPos = transform_->position();
  const Quaternion worldRot = transform_->rotation();
  const Vector3 worldScale = transform_->lossyScale();
  Scene* scene = parent ? parent->scene_ : scene_;
  std::unique_ptr<SceneObject> owned = DetachFromOwner();
  if (!owned) return;
  parent_ = parent;
  if (parent) parent->children_.push_back(std::move(owned));
  else scene->roots_.push_back(std::move(owned));
  SetSceneRecursive(scene);
  if (keepWorld) {
    transform_->SetPosition(worldPos);
    transform_->SetRotation(worldRot);
    const Vector3 parentScale = parent ? parent->transform_->lossyScale() : Vector3::One();
    // Local scale is the world scale divided by the parent's: a world scale of 6 under a parent
    // scale of 2 gives 3. On an axis where the parent's scale is 0, the world value is kept
    // instead of dividing.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    transform_->localScale = {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                              div(worldScale.z, parentScale.z)};
  }
  // Compares the state in the tree, not activeSelf_, which a move leaves alone. An active object
  // moved under an inactive parent is refreshed; a move between two active parents is not.
  if (wasActive != activeInTree()) World::Get().RefreshTree(*this);
}

void SceneObject::KeepAcrossLoads() {
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  Scene& persistent = World::Get().persistentScene();
  // Makes a repeated call harmless.
  if (root->scene_ == &persistent) return;
  std::unique_ptr<SceneObject> owned = root->DetachFromOwner();
  if (!owned) return;
  persistent.roots_.push_back(std::move(owned));
  root->SetSceneRecursive(&persistent);
}

}  // namespace engine
