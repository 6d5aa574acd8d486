#pragma once
// A 2D skeletal animation that plays: a rig renderer with the current animation, its loop flag and
// speed, and the time it has played.
#include <string>

#include "engine/fx/RigRenderer.h"

namespace engine {

class RigAnimation final : public RigRenderer {
  ENGINE_TYPE(RigAnimation, RigRenderer)

 public:
  // Stored fields.
  std::string animationName;
  bool loop = true;
  float timeScale = 1;

  float trackTime() const { return trackTime_; }
  void SetAnimation(std::string name, bool loopIt);

 protected:
  void OnUpdate() override;

 private:
  float trackTime_ = 0;
};

}  // namespace engine
