/*
 * Registers the fixed-step follower with the field set that QV_FishEffFollow::Register gives each
 * kind.
 */
#include "effects/scene/QV_FishEffFollowNew.h"

static const bool registered = [] {
  QV_FishEffFollow::Register<QV_FishEffFollowNew>("QV_FishEffFollowNew");
  return true;
}();
