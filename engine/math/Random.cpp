#include "engine/math/Random.h"

namespace engine {
namespace {
// xorshift128: four words of state, never all zero.
uint32_t gState[4] = {123456789u, 362436069u, 521288629u, 88675123u};
}  // namespace

uint32_t Random::Next() {
  uint32_t t = gState[3];
  const uint32_t s = gState[0];
  gState[3] = gState[2];
  gState[2] = gState[1];
  gState[1] = s;
  t ^= t << 11;
  t ^= t >> 8;
  gState[0] = t ^ s ^ (s >> 19);
  return gState[0];
}

float Random::Range(float min, float max) {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
  const float unit = static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1);
  return min + (max - min) * unit;
}

}  // namespace engine
