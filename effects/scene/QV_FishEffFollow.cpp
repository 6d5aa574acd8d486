/*
 * Keeps an effect on a bone: with bMove the effect itself is hung under the bone, otherwise a
 * proxy hangs there and Follow copies its world pose back, leaving the effect's own parent
 * unchanged.
 */
#include "effects/scene/QV_FishEffFollow.h"

#include "effects/scene/FollowProxy.h"

using namespace engine;

void QV_FishEffFollow::OnStart() {
  // Without a bone no proxy is made, and Follow then does nothing.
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
  QV_FishEffFollow::Register<QV_FishEffFollow>("QV_FishEffFollow");
  return true;
}();
