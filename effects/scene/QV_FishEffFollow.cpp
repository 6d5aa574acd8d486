#include "effects/scene/QV_FishEffFollow.h"

#include "effects/scene/FollowProxy.h"
#include "engine/core/ComponentRegistry.h"

using namespace engine;

void QV_FishEffFollow::OnStart() {
  if (!FollowRoot) return;
  Transform* follower = &transform();
  if (!bMove) {
    temp = FollowProxy::Make(sceneObject());
    madeProxy_ = true;
    follower = &temp->transform();
  }
  FollowProxy::Hang(*follower, *FollowRoot, bKeepPosSame, bResRotation);
}

void QV_FishEffFollow::Follow() {
  // A bone destroyed with its proxy leaves nothing to copy from.
  if (!madeProxy_ || bMove || !FollowRoot || !temp) return;
  FollowProxy::Copy(temp->transform(), transform());
}

static const bool registered = [] {
  ComponentRegistry::Register<QV_FishEffFollow>("QV_FishEffFollow")
      .Field("FollowRoot", &QV_FishEffFollow::FollowRoot)
      .Field("bMove", &QV_FishEffFollow::bMove)
      .Field("bKeepPosSame", &QV_FishEffFollow::bKeepPosSame)
      .Field("bResRotation", &QV_FishEffFollow::bResRotation)
      .Field("temp", &QV_FishEffFollow::temp);
  return true;
}();
