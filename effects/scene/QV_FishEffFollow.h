#pragma once
// Makes its object follow one bone: either by moving the object under the bone (bMove), or by
// hanging a proxy under the bone and copying the proxy's world pose onto the object every frame.
// The relation is built once, on the first frame.
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"

class QV_FishEffFollow : public engine::Component {
  ENGINE_TYPE(QV_FishEffFollow, engine::Component)

 public:
  engine::Ref<engine::Transform> FollowRoot;
  bool bMove = false;
  bool bKeepPosSame = false;
  bool bResRotation = false;
  engine::Ref<engine::SceneObject> temp;

  // Registers a follower kind with the fields every kind has.
  template <class Kind>
  static void Register(std::string name) {
    engine::ComponentRegistry::Register<Kind>(std::move(name))
        .Field("FollowRoot", &Kind::FollowRoot)
        .Field("bMove", &Kind::bMove)
        .Field("bKeepPosSame", &Kind::bKeepPosSame)
        .Field("bResRotation", &Kind::bResRotation)
        .Field("temp", &Kind::temp);
  }

 protected:
  void OnStart() override;
  void OnUpdate() override { Follow(); }
  // The per-frame copy from the proxy; nothing once the bone, the proxy or bMove say otherwise.
  void Follow();

 private:
  bool madeProxy_ = false;
};
