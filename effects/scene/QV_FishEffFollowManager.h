#pragma once
// Pairs a list of effects with a list of bones by index: each effect follows its bone directly
// (bMove) or through a proxy hung under the bone, as QV_FishEffFollow does for one. The pairs are
// built once, on the first frame; Hide and Show switch every listed effect.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

class QV_FishEffFollowManager final : public engine::Component {
  ENGINE_TYPE(QV_FishEffFollowManager, engine::Component)

 public:
  std::vector<engine::Ref<engine::Transform>> FollowRoots;
  std::vector<engine::Ref<engine::Transform>> FollowTrans;
  bool bMove = false;
  bool bKeepPosSame = false;
  bool bResRotation = false;
  std::vector<engine::Ref<engine::Transform>> FollowTemp;
  int FollowCount = 0;

  void Hide() { SetEffectsActive(false); }
  void Show() { SetEffectsActive(true); }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void SetEffectsActive(bool active);
};
