/*
 * Stateless steps for following a bone: make a proxy at the effect's pose, hang it under the bone,
 * then copy its world pose back.
 */
#include "effects/scene/FollowProxy.h"

using namespace engine;

Ref<SceneObject> FollowProxy::Make(SceneObject& effect) {
  Ref<SceneObject> proxy = SceneObject::Create(effect.name() + "_temp", effect);
  Transform& t = proxy->transform();
  t.localPosition = Vector3::Zero();
  t.localScale = Vector3::One();
  t.localRotation = Quaternion::Identity();
  return proxy;
}

void FollowProxy::Hang(Transform& follower, Transform& bone, bool keepPosSame, bool resRotation) {
  follower.SetParent(&bone, true);
  // Local zero means the bone's origin only once the bone is the parent, so the snap follows
  // SetParent.
  if (keepPosSame) follower.localPosition = Vector3::Zero();
  if (resRotation) follower.localRotation = Quaternion::Identity();
}

void FollowProxy::Copy(const Transform& follower, Transform& effect) {
  effect.SetPosition(follower.position());
  effect.SetRotation(follower.rotation());
}
