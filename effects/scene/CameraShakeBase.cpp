#include "effects/scene/CameraShakeBase.h"

#include <algorithm>
#include <typeinfo>

using namespace engine;

namespace {
// Every live shake component of either kind, so enabling one can reach the others of its class.
std::vector<CameraShakeBase*>& LiveShakes() {
  static std::vector<CameraShakeBase*> shakes;
  return shakes;
}
}  // namespace

CameraShakeBase::CameraShakeBase() { LiveShakes().push_back(this); }

CameraShakeBase::~CameraShakeBase() { std::erase(LiveShakes(), this); }

void CameraShakeBase::OnDestroy() { std::erase(LiveShakes(), this); }

void CameraShakeBase::OnEnable() {
  isPlaying = true;
  for (CameraShakeBase* other : LiveShakes()) {
    if (typeid(*other) != typeid(*this) || !other->IsAlive()) continue;
    if (other->sceneObject().activeInTree()) other->canUpdate = false;
  }
  canUpdate = true;
}

void CameraShakeBase::OnUpdate() {
  if (!isPlaying || !IsEnabled) return;
  isPlaying = false;
  StartShake();
}
