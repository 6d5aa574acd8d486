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

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Lerp(float a, float b, float t) { return a + t * (b - a); }

// Dot product of one of eight gradient directions with the offset (x, y).
float Grad(uint8_t hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

}  // namespace

float Noise::Gradient(float x, float y) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int xi = static_cast<int>(static_cast<long long>(fx) & 255);
  const int yi = static_cast<int>(static_cast<long long>(fy) & 255);
  const float dx = x - fx, dy = y - fy;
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
