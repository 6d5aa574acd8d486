#pragma once
// Holds a list of animation curves from a template for other code to read; no behaviour of its own.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"

namespace Common::UITool {

class AnimationCurveList : public engine::Component {
  ENGINE_TYPE(AnimationCurveList, engine::Component)

 public:
  std::vector<engine::AnimationCurve> curves;
};

}  // namespace Common::UITool
