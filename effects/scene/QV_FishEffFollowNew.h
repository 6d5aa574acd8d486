#pragma once
// The bone follower that also keeps up in every fixed step, so the effect shows the bone's pose
// between frames too.
#include "effects/scene/QV_FishEffFollow.h"

class QV_FishEffFollowNew final : public QV_FishEffFollow {
  ENGINE_TYPE(QV_FishEffFollowNew, QV_FishEffFollow)

 protected:
  void OnFixedUpdate() override { Follow(); }
};
