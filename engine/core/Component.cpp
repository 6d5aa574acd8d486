/*
 * Passes a component's requests on to shared services: enabling to World, routines to Scheduler,
 * delayed calls to a list in World. Routines and delayed calls carry their component, so it stops
 * or cancels none but its own. The owner must be set before transform or StartRoutine is used, as
 * they dereference it.
 */
#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/player/Time.h"
#include "engine/routine/Scheduler.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  World::Get().Refresh(*this);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInTree(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  // enabled_ is not tested, so a disabled component on an active object can start a routine.
  if (!IsAlive() || destroying_ || !owner_->activeInTree()) {
    Log::Error("a routine cannot start on " + owner_->name() + ": its object is inactive or destroyed");
    return {};
  }
  return Scheduler::Get().Start(std::move(routine), this);
}

void Component::StopRoutine(const RoutineHandle& handle) {
  if (handle.state() && handle.state()->host.get() == this) Scheduler::Get().Stop(handle.state());
}

void Component::StopAllRoutines() { Scheduler::Get().StopAllOf(this); }

void Component::InvokeLater(std::string name, float seconds, std::function<void()> call) {
  // The due time is absolute: 1.5 seconds asked for at time 12 gives 13.5. Names may repeat.
  World::Get().delayedCalls().push_back({Ref<Component>(this), std::move(name), Time::time() + seconds, std::move(call)});
}

void Component::CancelLater(std::string_view name) {
  std::erase_if(World::Get().delayedCalls(), [&](const World::DelayedCall& d) {
    // An empty name cancels all of this component's calls; IsPendingLater gives it no such
    // meaning.
    return d.owner.get() == this && (name.empty() || d.name == name);
  });
}

bool Component::IsPendingLater(std::string_view name) const {
  for (auto& d : World::Get().delayedCalls())
    if (d.owner.get() == this && d.name == name) return true;
  return false;
}

}  // namespace engine
