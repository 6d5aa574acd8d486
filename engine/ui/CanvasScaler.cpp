/*
 * Computes the canvas scale afresh from the current screen size on each call, so no cached factor
 * can go stale, and registers the fields with a reader that checks the mode number.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/player/Screen.h"

namespace engine {

float CanvasScaler::Factor() const {
  if (mode == Mode::PixelSize) return 1;
  const float width = static_cast<float>(Screen::width());
  const float height = static_cast<float>(Screen::height());
  // A zero size would put a zero into the division or the logarithm.
  if (width <= 0 || height <= 0 || referenceSize.x <= 0 || referenceSize.y <= 0) return 1;
  // Blend in log space, so a screen twice as wide and half as high scales by 1 at a match of 0.5.
  const float m = std::clamp(match, 0.0f, 1.0f);
  const float logWidth = std::log2(width / referenceSize.x);
  const float logHeight = std::log2(height / referenceSize.y);
  // With a 1920x1080 reference, a 3840x1080 screen and match 0.5, the logs are 1 and 0, giving
  // 2^0.5, about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * m);
}

namespace detail {
template <>
struct FieldReader<CanvasScaler::Mode> {
  static void Read(CanvasScaler::Mode& out, const nlohmann::json& j, const TemplateContext&) {
    const int mode = j.get<int>();
    // The cast below would accept other numbers without complaint.
    if (mode != 0 && mode != 1) throw std::invalid_argument("mode " + std::to_string(mode) + " is not 0 or 1");
    out = static_cast<CanvasScaler::Mode>(mode);
  }
};
}  // namespace detail

static const bool registered = [] {
  ComponentRegistry::Register<CanvasScaler>("CanvasScaler")
      .Field("mode", &CanvasScaler::mode)
      .Field("referenceSize", &CanvasScaler::referenceSize)
      .Field("match", &CanvasScaler::match);
  return true;
}();

}  // namespace engine
