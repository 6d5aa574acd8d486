/*
 * Clamps a slider's value and registers the private field through a friend struct.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"

namespace engine {

void Slider::SetValue(float value) {
  // NaN fails both comparisons below and would be stored as it is.
  if (std::isnan(value)) value = 0;
  value_ = value < 0 ? 0 : (value > 1 ? 1 : value);
}

struct SliderFields {
  static bool Register() {
    ComponentRegistry::Register<Slider>("Slider").Field("value", &Slider::value_);
    return true;
  }
};
static const bool registered = SliderFields::Register();

}  // namespace engine
