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

// One of eight gradient directions per hash.
inline constexpr float kGradX[8] = {1, -1, 1, -1, 1, -1, 0, 0};
inline constexpr float kGradY[8] = {1, 1, -1, -1, 0, 0, 1, -1};
// The gradient of the hash held at each entry of the shuffle: one load instead of the hash's load,
// its mask and the gradient's load.
constexpr std::array<float, 512> GradientsAt(const float (&component)[8]) {
  std::array<float, 512> at{};
  for (int i = 0; i < 512; ++i) at[i] = component[kPermutation[i] & 7];
  return at;
}
inline constexpr std::array<float, 512> kGradXAt = GradientsAt(kGradX);
inline constexpr std::array<float, 512> kGradYAt = GradientsAt(kGradY);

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
  // Perlin(v, 0), Perlin(0, v) and Perlin(w, w) together.
  struct OnAxesAndDiagonal {
    float alongX, alongY, diagonal;
  };
  static OnAxesAndDiagonal PerlinOnAxesAndDiagonal(float v, float w) {
    if (!source_) return GradientOnAxesAndDiagonal(v, w);
    const float x = source_(v, 0), y = source_(0, v);
    return {x, y, source_(w, w)};
  }
  // The gradients of the lattice cells a PerlinOnAxesAndDiagonal caller last used. A point that moves
  // a little each frame stays in its cells for many calls, which then skip the table lookups.
  struct CellGradients {
    int axesCell = kNoCell, diagonalCell = kNoCell;  // whole parts of v and w
    float axes[4] = {};    // x gradients at v's cell and the next, y gradients at the same two
    float cornerX[4] = {}, cornerY[4] = {};  // w's cell: its corners a, b, a + 1, b + 1
    static constexpr int kNoCell = -(1 << 30);  // never a cell: Near keeps points well inside
  };
  static OnAxesAndDiagonal PerlinOnAxesAndDiagonal(float v, float w, CellGradients& cells) {
    if (!source_) return GradientOnAxesAndDiagonal(v, w, cells);
    const float x = source_(v, 0), y = source_(0, v);
    return {x, y, source_(w, w)};
  }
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
    if (!Near(v)) return std::isfinite(v) ? GradientOnDiagonal(Fold(v)) : 0.5f;
    const Cell c = NearCellOf(v);
    const float fade = Fade(c.offset);
    return InCell(c, c, fade, fade);
  }
  // Gradient(v, 0) and Gradient(0, v). On the axes the other offset and its fade are 0, so only one
  // edge of each cell counts.
  static OnAxes GradientOnAxes(float v) {
    if (!Near(v)) return std::isfinite(v) ? GradientOnAxes(Fold(v)) : OnAxes{0.5f, 0.5f};
    const Cell c = NearCellOf(v);
    return AxesInCell(c, Fade(c.offset));
  }
  // GradientOnAxes(v) and GradientOnDiagonal(w), the same values with less work.
  static OnAxesAndDiagonal GradientOnAxesAndDiagonal(float v, float w) {
    CellGradients cells;
    return GradientOnAxesAndDiagonal(v, w, cells);
  }
  // The same, with the cells' gradients taken from cells while v and w stay in them. The two cells'
  // floors, offsets and fades are found in one vector register.
  static OnAxesAndDiagonal GradientOnAxesAndDiagonal(float v, float w, CellGradients& cells) {
    if (!Near(v) || !Near(w)) {
      const OnAxes axes = GradientOnAxes(v);
      return {axes.alongX, axes.alongY, GradientOnDiagonal(w)};
    }
    const Float4 at = {v, w, 0, 0};
    Int4 whole = __builtin_convertvector(at, Int4);
    whole += at < __builtin_convertvector(whole, Float4);  // -1 where truncation rounded up
    const Float4 offset = at - __builtin_convertvector(whole, Float4), fade = Fade4(offset);
    if (whole[0] != cells.axesCell) FillAxes(cells, whole[0]);
    if (whole[1] != cells.diagonalCell) FillCorners(cells, whole[1]);
    const float o = offset[0], f = fade[0];
    const float* g = cells.axes;
    const float alongX = ToUnit(Lerp(g[0] * o, g[1] * (o - 1), f));
    const float alongY = ToUnit(Lerp(g[2] * o, g[3] * (o - 1), f));
    // InCell of w's cell on the diagonal, its four corners' gradients at hand.
    const float d = offset[1], e = d - 1, u = fade[1];
    const float* gx = cells.cornerX;
    const float* gy = cells.cornerY;
    const float bottom = Lerp(gx[0] * d + gy[0] * d, gx[1] * e + gy[1] * d, u);
    const float top = Lerp(gx[2] * d + gy[2] * e, gx[3] * e + gy[3] * e, u);
    return {alongX, alongY, ToUnit(Lerp(bottom, top, u))};
  }

 private:
  using Float4 = float __attribute__((vector_size(16)));
  using Int4 = int __attribute__((vector_size(16)));
  static Float4 Fade4(const Float4& t) { return t * t * t * (t * (t * 6 - 15) + 10); }

  static constexpr const std::array<uint8_t, 512>& kPerm = noise_table::kPermutation;
  static constexpr const std::array<float, 512>& kGradXAt = noise_table::kGradXAt;
  static constexpr const std::array<float, 512>& kGradYAt = noise_table::kGradYAt;

  // Dot product of the gradient of the hash at an entry of the shuffle with the offset (x, y). Tables
  // rather than a switch: the hash is random, so a branch on it would be mispredicted half the time.
  static float Grad(int entry, float x, float y) { return kGradXAt[entry] * x + kGradYAt[entry] * y; }

  // The lattice cell of a coordinate: its index into the table and the offset within it (0 to 1).
  struct Cell {
    int index;
    float offset;
  };
  static Cell CellOf(float v) { return NearCellOf(Near(v) ? v : Fold(v)); }
  static Cell NearCellOf(float v) {
    const int i = FloorToInt(v);
    return {i & 255, v - static_cast<float>(i)};
  }
  // The blends along the cell's edge on the x axis and on the y axis, fade that of the offset.
  static OnAxes AxesInCell(const Cell& c, float fade) {
    const int x = kPerm[c.index], y = kPerm[0] + c.index;
    const int xNext = kPerm[c.index + 1], yNext = y + 1;
    return {ToUnit(Lerp(kGradXAt[x] * c.offset, kGradXAt[xNext] * (c.offset - 1), fade)),
            ToUnit(Lerp(kGradYAt[y] * c.offset, kGradYAt[yNext] * (c.offset - 1), fade))};
  }
  // The gradients AxesInCell and InCell read for a cell, kept for the calls that follow.
  static void FillAxes(CellGradients& cells, int whole) {
    const int i = whole & 255, x = kPerm[i], y = kPerm[0] + i;
    cells.axesCell = whole;
    cells.axes[0] = kGradXAt[x];
    cells.axes[1] = kGradXAt[kPerm[i + 1]];
    cells.axes[2] = kGradYAt[y];
    cells.axes[3] = kGradYAt[y + 1];
  }
  static void FillCorners(CellGradients& cells, int whole) {
    const int i = whole & 255, a = kPerm[i] + i, b = kPerm[i + 1] + i;
    const int corners[4] = {a, b, a + 1, b + 1};
    cells.diagonalCell = whole;
    for (int k = 0; k < 4; ++k) {
      cells.cornerX[k] = kGradXAt[corners[k]];
      cells.cornerY[k] = kGradYAt[corners[k]];
    }
  }
  // The blend of the four corners' gradients at the offsets within the cell, u and v their fades.
  static float InCell(const Cell& cx, const Cell& cy, float u, float v) {
    const int a = kPerm[cx.index] + cy.index, b = kPerm[cx.index + 1] + cy.index;
    const float bottom = Lerp(Grad(a, cx.offset, cy.offset), Grad(b, cx.offset - 1, cy.offset), u);
    const float top = Lerp(Grad(a + 1, cx.offset, cy.offset - 1), Grad(b + 1, cx.offset - 1, cy.offset - 1), u);
    return ToUnit(Lerp(bottom, top, v));
  }
  // Within the int range and small enough for the offset to keep its precision; false for NaN and
  // infinities too, so one test serves the usual case.
  static bool Near(float v) { return std::fabs(v) < 1e6f; }
  // The lattice repeats every 256 units, so far points fold back without changing the value.
  static float Fold(float v) { return std::fmod(v, 256.0f); }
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
