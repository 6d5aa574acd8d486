#pragma once
// Placed on a renderer's object: with autoChangeSortOrder clear, a UIParticle above leaves that
// renderer's sorting order alone (its material still gets the render queue).
#include "engine/core/Component.h"

namespace Common::UITool {

class UIParticleSortOrder final : public engine::Component {
  ENGINE_TYPE(UIParticleSortOrder, engine::Component)

 public:
  bool autoChangeSortOrder = true;
};

}  // namespace Common::UITool
