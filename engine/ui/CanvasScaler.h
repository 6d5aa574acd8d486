#pragma once
// Sizes a UI canvas to the screen: either one UI unit per pixel, or scaled so a layout made for a
// reference size fits the screen, matching its width, its height, or a blend of the two.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace engine {

class CanvasScaler final : public Component {
  ENGINE_TYPE(CanvasScaler, Component)

 public:
  enum class Mode { PixelSize = 0, FitReference = 1 };

  Mode mode = Mode::PixelSize;
  Vector2 referenceSize{1920, 1080};
  // 0 fits the width, 1 the height; in between blends the two (clamped to 0..1).
  float match = 0;

  // UI units to screen pixels on the current screen.
  float Factor() const;
};

}  // namespace engine
