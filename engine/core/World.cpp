/*
 * Drives component life cycles and the frame phases for the single world. Components enter a
 * roster through Enroll, Refresh brings their wake and enable state in line with their object, and
 * the phase methods walk the roster calling handlers. Handlers may add, disable or destroy
 * anything while they run, so the code holds Refs, sets its flags before each call and checks
 * again afterwards. Destruction ends in the graveyard, which FlushDestroys empties as its last
 * step.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/io/Log.h"
#include "engine/player/Time.h"
#include "engine/routine/Scheduler.h"

namespace engine {
namespace {
std::unique_ptr<World>& Instance() {
  static std::unique_ptr<World> instance;
  return instance;
}
}  // namespace

World::World()
    : persistent_(std::make_unique<Scene>("KeptAcrossLoads", true)),
      active_(std::make_unique<Scene>("", false)) {}

World& World::Get() {
  auto& instance = Instance();
  if (!instance) instance.reset(new World());
  return *instance;
}

void World::Reset() {
  auto& instance = Instance();
  if (instance) {
    // Objects are destroyed while Get() still returns this world. The final reset() nulls the
    // pointer before deleting, so a handler or destructor calling Get() at that point would create
    // a second world.
    instance->active_->DestroyAll();
    instance->persistent_->DestroyAll();
    instance->delayed_.clear();
    instance->graveyard_.clear();
  }
  instance.reset();
}

World::~World() = default;

Scene& World::SwitchActiveScene(std::string name) {
  // Handlers of the dying objects still see the old scene as active; it is freed on return, once
  // the new one is in place.
  active_->DestroyAll();
  auto old = std::move(active_);
  active_ = std::make_unique<Scene>(std::move(name), false);
  return *active_;
}

void World::Enroll(Component& component) { roster_.push_back(Ref<Component>(&component)); }

void World::Call(Component& component, void (Component::*handler)()) {
  try {
    (component.*handler)();
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Exception("unknown exception in a component handler");
  }
}

// Compares what the component was last told (woken_, enableDelivered_) with what should hold now
// and delivers the difference, so repeated calls are harmless. OnWake comes before OnEnable and
// runs even for a disabled component, provided its object is active in the tree.
void World::Refresh(Component& c) {
  if (building() || c.destroying_ || !c.IsAlive()) return;
  SceneObject& owner = c.sceneObject();
  if (!owner.activeInTree()) {
    if (c.enableDelivered_) {
      c.enableDelivered_ = false;
      // Routines stop here because the object went inactive. Clearing enabled_ alone takes the
      // branch at the end, which leaves them running.
      Scheduler::Get().StopAllOf(&c);
      Call(c, &Component::OnDisable);
    }
    return;
  }
  if (!c.woken_) {
    // Set before the call, so a Refresh triggered from inside OnWake cannot wake the component
    // twice.
    c.woken_ = true;
    Call(c, &Component::OnWake);
    // OnWake may have destroyed the component or deactivated its object, and then OnEnable must
    // not follow.
    if (!c.IsAlive() || c.destroying_ || !owner.activeInTree()) return;
  }
  const bool want = c.enabled_;
  if (want && !c.enableDelivered_) {
    c.enableDelivered_ = true;
    Call(c, &Component::OnEnable);
  } else if (!want && c.enableDelivered_) {
    c.enableDelivered_ = false;
    Call(c, &Component::OnDisable);
  }
}

void World::RefreshTree(SceneObject& object) {
  Ref<SceneObject> self(&object);
  // Copies: handlers may add or remove components and children.
  std::vector<Ref<Component>> components;
  for (auto& c : object.components_) components.push_back(Ref<Component>(c.get()));
  for (auto& c : components)
    if (c && self) Refresh(*c);
  if (!self) return;
  std::vector<Ref<SceneObject>> children;
  // Taken after the components were refreshed, so children that their handlers added are included.
  for (auto& child : object.children_) children.push_back(child->ref());
  for (auto& child : children)
    if (child && child->activeSelf()) RefreshTree(*child);
}

template <class Handler>
void World::ForEachLive(Handler handler) {
  // Index loop over the roster as it stands: components added meanwhile wait for the next frame.
  const size_t count = roster_.size();
  // Indexing stays valid when a handler enrolls a component and the vector reallocates; iterators
  // would not.
  for (size_t i = 0; i < count; ++i) {
    Component* c = roster_[i].get();
    // Looked at afresh for each entry, so a component disabled or destroyed by an earlier handler
    // in this pass is skipped.
    if (!c || c->destroying_ || !c->enableDelivered_) continue;
    handler(*c);
  }
}

void World::StartNewComponents() {
  ForEachLive([this](Component& c) {
    if (c.started_) return;
    // Marked before the call, so OnStart runs once even if it throws. The other phases skip
    // components until this is set.
    c.started_ = true;
    Call(c, &Component::OnStart);
  });
}

void World::FixedUpdate() {
  auto& t = Time::state();
  // Catches up in whole steps and carries the rest over: with fixedDelta 0.25, fixedTime 1.0 and
  // time 1.6 it runs at 1.25 and 1.5, leaving 0.1 for later. The loop needs a positive fixedDelta
  // to end.
  while (t.fixedTime + t.fixedDelta <= t.time) {
    t.fixedTime += t.fixedDelta;
    ForEachLive([this](Component& c) {
      if (c.started_) Call(c, &Component::OnFixedUpdate);
    });
  }
}

void World::Update() {
  ForEachLive([this](Component& c) {
    if (c.started_) Call(c, &Component::OnUpdate);
  });
}

void World::LateUpdate() {
  ForEachLive([this](Component& c) {
    if (c.started_) Call(c, &Component::OnLateUpdate);
  });
}

void World::RunDelayedCalls() {
  const double now = Time::time();
  // Take the due calls out first: a call may schedule or cancel others.
  std::vector<DelayedCall> due;
  std::erase_if(delayed_, [&](DelayedCall& d) {
    // A call whose owner is gone is dropped without running, whether due or not.
    if (!d.owner) return true;
    if (d.due > now) return false;
    due.push_back(std::move(d));
    return true;
  });
  // Stable, so calls due at the same time keep the order they had in the list.
  std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) { return a.due < b.due; });
  for (auto& d : due) {
    // An earlier call in this batch may have destroyed the owner.
    if (!d.owner) continue;
    try {
      d.call();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
}

void World::QueueDestroy(Object& object) { destroyQueue_.push_back(Ref<Object>(&object)); }

void World::FlushDestroys() {
  // Objects queued by handlers during this pass go into the emptied member queue and wait for the
  // next flush.
  auto queue = std::move(destroyQueue_);
  destroyQueue_.clear();
  for (auto& ref : queue) {
    Object* o = ref.get();
    if (!o) continue;
    if (auto* so = dynamic_cast<SceneObject*>(o)) DestroyObjectNow(*so);
    else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(*c);
  }
  // The one place where the roster shrinks. Doing this during ForEachLive would shift entries
  // under its index, so a flush must not be started from a frame handler.
  std::erase_if(roster_, [](const Ref<Component>& r) { return r == nullptr; });
  graveyard_.clear();
}

void World::DestroyComponentInternal(Component& c) {
  if (c.destroying_) return;
  // Set first, so a handler that destroys its own component again returns at the check above.
  c.destroying_ = true;
  Scheduler::Get().StopAllOf(&c);
  if (c.enableDelivered_) {
    c.enableDelivered_ = false;
    Call(c, &Component::OnDisable);
  }
  // A component that was never woken, such as one on an object that was never active, gets no
  // OnDestroy.
  if (c.woken_) Call(c, &Component::OnDestroy);
}

void World::DestroyObjectNow(SceneObject& object) {
  if (object.destroying_) return;
  object.destroying_ = true;
  Ref<SceneObject> self(&object);
  // Children first, then this object's components in the order they were attached.
  while (!object.children_.empty()) {
    size_t before = object.children_.size();
    DestroyObjectNow(*object.children_.front());
    // Happens when the front child is already being destroyed further up the call stack: the
    // nested call returns at once and the child stays in the list.
    if (object.children_.size() == before) break;  // could not detach: avoid spinning
  }
  std::vector<Ref<Component>> components;
  for (auto& c : object.components_) components.push_back(Ref<Component>(c.get()));
  for (auto& c : components)
    if (c) DestroyComponentInternal(*c);
  if (!self) return;
  std::unique_ptr<SceneObject> owned = object.DetachFromOwner();
  // Marked dead only after the handlers of the whole subtree have run.
  for (auto& c : object.components_) c->MarkDead();
  object.MarkDead();
  if (owned) Bury(std::move(owned));
}

void World::DestroyComponentNow(Component& c) {
  if (c.destroying_) return;
  if (dynamic_cast<Transform*>(&c)) {
    Log::Error("a transform cannot be destroyed on its own; destroy its scene object");
    return;
  }
  DestroyComponentInternal(c);
  auto& list = c.sceneObject().components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it == list.end()) return;
  // Ownership moves to the graveyard because the caller may be one of this component's own
  // handlers, still running on its memory.
  std::unique_ptr<Component> owned = std::move(*it);
  list.erase(it);
  owned->MarkDead();
  Bury(std::move(owned));
}

// Deferred: the object stays in place, and its handlers wait, until the next FlushDestroys.
// DestroyNow runs them before it returns.
void Destroy(Object* object) {
  if (object && object->IsAlive()) World::Get().QueueDestroy(*object);
}

void DestroyNow(Object* object) {
  if (!object || !object->IsAlive()) return;
  if (auto* so = dynamic_cast<SceneObject*>(object)) return World::Get().DestroyObjectNow(*so);
  if (auto* c = dynamic_cast<Component*>(object)) return World::Get().DestroyComponentNow(*c);
  Log::Error("DestroyNow: only scene objects and components can be destroyed this way");
}

}  // namespace engine
