#pragma once
// The follow effects' shared moves: making the proxy that stands for an effect under its bone,
// hanging a follower under a bone, and copying a follower's world pose onto its effect.
#include <string>

#include "engine/core/SceneObject.h"

class FollowProxy {
 public:
  // A new empty object named after the effect with "_temp", made under the effect at its exact pose.
  static engine::Ref<engine::SceneObject> Make(engine::SceneObject& effect);
  // Makes the follower a child of the bone keeping its world pose, then snaps it to the bone's origin
  // and rotation as asked.
  static void Hang(engine::Transform& follower, engine::Transform& bone, bool keepPosSame, bool resRotation);
  // World position, then world rotation, of the follower onto the effect.
  static void Copy(const engine::Transform& follower, engine::Transform& effect);
};
