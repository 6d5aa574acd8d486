#include "effects/scene/QV_FishEffFollowNew.h"

#include "engine/core/ComponentRegistry.h"

using namespace engine;

static const bool registered = [] {
  ComponentRegistry::Register<QV_FishEffFollowNew>("QV_FishEffFollowNew")
      .Field("FollowRoot", &QV_FishEffFollowNew::FollowRoot)
      .Field("bMove", &QV_FishEffFollowNew::bMove)
      .Field("bKeepPosSame", &QV_FishEffFollowNew::bKeepPosSame)
      .Field("bResRotation", &QV_FishEffFollowNew::bResRotation)
      .Field("temp", &QV_FishEffFollowNew::temp);
  return true;
}();
