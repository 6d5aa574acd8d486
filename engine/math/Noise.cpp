#include "engine/math/Noise.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/math/Vector.h"

namespace engine {
namespace {

// A fixed shuffle of 0..255, repeated once so lookups never wrap.
struct Permutation {
  std::array<uint8_t, 512> p{};
  Permutation() {
    std::array<uint8_t, 256> base{};
    for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
    uint32_t state = 0x2545F491u;
    for (int i = 255; i > 0; --i) {
      state = state * 1664525u + 1013904223u;
      const int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
      std::swap(base[i], base[j]);
    }
    for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
  }
};
const Permutation kPerm;

// Cheaper than std::floor and a conversion; callers keep v within the int range.
int FloorToInt(float v) {
  const int i = static_cast<int>(v);
  return v < static_cast<float>(i) ? i - 1 : i;
}

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Lerp(float a, float b, float t) { return a + t * (b - a); }

// Dot product of one of eight gradient directions with the offset (x, y). A table rather than a
// switch: the hash is random, so a branch on it would be mispredicted half the time.
constexpr float kGradX[8] = {1, -1, 1, -1, 1, -1, 0, 0};
constexpr float kGradY[8] = {1, 1, -1, -1, 0, 0, 1, -1};
float Grad(uint8_t hash, float x, float y) { return kGradX[hash & 7] * x + kGradY[hash & 7] * y; }

// The lattice repeats every 256 units, so far points fold back without changing the value.
float Fold(float v) { return std::fabs(v) < 1e6f ? v : std::fmod(v, 256.0f); }

}  // namespace

float Noise::Perlin(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  x = Fold(x);
  y = Fold(y);
  const int ix = FloorToInt(x), iy = FloorToInt(y);
  const int xi = ix & 255, yi = iy & 255;
  const float dx = x - static_cast<float>(ix), dy = y - static_cast<float>(iy);
  const auto& p = kPerm.p;
  const uint8_t aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
  const uint8_t ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
  const float u = Fade(dx), v = Fade(dy);
  const float bottom = Lerp(Grad(aa, dx, dy), Grad(ba, dx - 1, dy), u);
  const float top = Lerp(Grad(ab, dx, dy - 1), Grad(bb, dx - 1, dy - 1), u);
  // The raw value lies in [-1, 1]; map it to [0, 1].
  return Clamp01(0.5f + 0.5f * Lerp(bottom, top, v));
}

}  // namespace engine
