#pragma once
// A UI slider: a bar whose value runs from 0 to 1 (values outside are clamped).
#include "engine/core/Component.h"

namespace engine {

class Slider final : public Component {
  ENGINE_TYPE(Slider, Component)

 public:
  float value() const { return value_; }
  void SetValue(float value);

 private:
  friend struct SliderFields;
  float value_ = 0;
};

}  // namespace engine
