#pragma once
// The platform's uniform random numbers, from one shared generator.
#include <cstdint>

namespace engine {

class Random {
 public:
  // A uniform float in [min, max], both ends included.
  static float Range(float min, float max);

 private:
  static uint32_t Next();
};

}  // namespace engine
