#include "engine/math/Random.h"

namespace engine {
namespace {
// xorshift128: four words of state, never all zero.
uint32_t gState[4] = {123456789u, 362436069u, 521288629u, 88675123u};
}  // namespace

void Random::Seed(uint32_t seed) {
  // Spread the seed over the state with splitmix steps, so close seeds give unrelated sequences.
  uint64_t s = seed;
  for (uint32_t& word : gState) {
    s += 0x9E3779B97F4A7C15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    word = static_cast<uint32_t>(z ^ (z >> 31));
  }
  if ((gState[0] | gState[1] | gState[2] | gState[3]) == 0) gState[0] = 1;
}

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

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>(Next() % span));
}

}  // namespace engine
