#pragma once
// Smooth two-dimensional gradient noise with values in [0, 1], the same for the same point in every
// run. Tests can put a function of their own in its place (and take it out with ResetSource).
//
// The platform's own noise is written here in full so that per-frame callers get it inlined; only a
// replaced source costs a call through a pointer. The axis and diagonal forms give exactly the values
// of the general form on those lines with less work.
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/math/Vector.h"

namespace engine {

namespace noise_table {

// A fixed shuffle of 0..255, repeated once so lookups never wrap.
constexpr std::array<uint8_t, 512> Shuffle() {
  std::array<uint8_t, 256> base{};
  for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
  uint32_t state = 0x2545F491u;
  for (int i = 255; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    const int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
    const uint8_t swapped = base[i];
    base[i] = base[j];
    base[j] = swapped;
  }
  std::array<uint8_t, 512> p{};
  for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
  return p;
}
inline constexpr std::array<uint8_t, 512> kPermutation = Shuffle();

}  // namespace noise_table

class Noise {
 public:
  using Source = float (*)(float x, float y);

  static float Perlin(float x, float y) { return source_ ? source_(x, y) : Gradient(x, y); }
  // Perlin(v, 0) and Perlin(0, v), which share the lattice cell of v; and Perlin(v, v).
  struct OnAxes {
    float alongX, alongY;
  };
  static OnAxes PerlinOnAxes(float v) { return source_ ? OnAxes{source_(v, 0), source_(0, v)} : GradientOnAxes(v); }
  static float PerlinOnDiagonal(float v) { return source_ ? source_(v, v) : GradientOnDiagonal(v); }
  static void SetSource(Source source) { source_ = source; }
  static void ResetSource() { source_ = nullptr; }

  // The platform's own noise, whatever source is set.
  static float Gradient(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const Cell cx = CellOf(x), cy = CellOf(y);
    return InCell(cx, cy, Fade(cx.offset), Fade(cy.offset));
  }
  // Gradient(v, v): one cell index, offset and fade serve both axes.
  static float GradientOnDiagonal(float v) {
    if (!std::isfinite(v)) return 0.5f;
    const Cell c = CellOf(v);
    const float fade = Fade(c.offset);
    return InCell(c, c, fade, fade);
  }
  // Gradient(v, 0) and Gradient(0, v). On the axes the other offset and its fade are 0, so only one
  // edge of each cell counts.
  static OnAxes GradientOnAxes(float v) {
    if (!std::isfinite(v)) return {0.5f, 0.5f};
    const Cell c = CellOf(v);
    const float fade = Fade(c.offset);
    const uint8_t xa = kPerm[kPerm[c.index]], xb = kPerm[kPerm[c.index + 1]];
    const uint8_t ya = kPerm[kPerm[0] + c.index], yb = kPerm[kPerm[0] + c.index + 1];
    return {ToUnit(Lerp(GradX(xa) * c.offset, GradX(xb) * (c.offset - 1), fade)),
            ToUnit(Lerp(GradY(ya) * c.offset, GradY(yb) * (c.offset - 1), fade))};
  }

 private:
  static constexpr const std::array<uint8_t, 512>& kPerm = noise_table::kPermutation;

  // Dot product of one of eight gradient directions with the offset (x, y). A table rather than a
  // switch: the hash is random, so a branch on it would be mispredicted half the time.
  static constexpr float kGradX[8] = {1, -1, 1, -1, 1, -1, 0, 0};
  static constexpr float kGradY[8] = {1, 1, -1, -1, 0, 0, 1, -1};
  static float GradX(uint8_t hash) { return kGradX[hash & 7]; }
  static float GradY(uint8_t hash) { return kGradY[hash & 7]; }
  static float Grad(uint8_t hash, float x, float y) { return GradX(hash) * x + GradY(hash) * y; }

  // The lattice cell of a coordinate: its index into the table and the offset within it (0 to 1).
  struct Cell {
    int index;
    float offset;
  };
  static Cell CellOf(float v) {
    v = Fold(v);
    const int i = FloorToInt(v);
    return {i & 255, v - static_cast<float>(i)};
  }
  // The blend of the four corners' gradients at the offsets within the cell, u and v their fades.
  static float InCell(const Cell& cx, const Cell& cy, float u, float v) {
    const uint8_t aa = kPerm[kPerm[cx.index] + cy.index], ab = kPerm[kPerm[cx.index] + cy.index + 1];
    const uint8_t ba = kPerm[kPerm[cx.index + 1] + cy.index], bb = kPerm[kPerm[cx.index + 1] + cy.index + 1];
    const float bottom = Lerp(Grad(aa, cx.offset, cy.offset), Grad(ba, cx.offset - 1, cy.offset), u);
    const float top = Lerp(Grad(ab, cx.offset, cy.offset - 1), Grad(bb, cx.offset - 1, cy.offset - 1), u);
    return ToUnit(Lerp(bottom, top, v));
  }
  // The lattice repeats every 256 units, so far points fold back without changing the value.
  static float Fold(float v) { return std::fabs(v) < 1e6f ? v : std::fmod(v, 256.0f); }
  // Cheaper than std::floor and a conversion; callers keep v within the int range.
  static int FloorToInt(float v) {
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
  }
  static float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
  static float Lerp(float a, float b, float t) { return a + t * (b - a); }
  // The raw value lies in [-1, 1]; map it to [0, 1].
  static float ToUnit(float raw) { return Clamp01(0.5f + 0.5f * raw); }

  static inline Source source_ = nullptr;
};

}  // namespace engine
