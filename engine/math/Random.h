#pragma once
// The platform's uniform random numbers: one shared generator that tests (or a replay) can seed.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void Seed(uint32_t seed);
  // A uniform float in [min, max], both ends included.
  static float Range(float min, float max);
  // A uniform integer in [min, max), min when the range is empty.
  static int Range(int min, int max);

 private:
  static uint32_t Next();
};

}  // namespace engine
