#pragma once
// Float sines and cosines of up to four angles at once, for per-frame math: one vector register holds
// the four angles through the reduction and the polynomials, so a rotation from three angles costs
// less than one library call. Values stay within 1e-7 of the exact ones, about a unit in the last
// place near 1 (the standard float functions are within half of one). Angles beyond ±8192 radians,
// infinities and NaN go to the standard functions.
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine {

class Trig {
 public:
  // Four floats in one vector register.
  using Float4 = float __attribute__((vector_size(16)));

  struct Four {
    float sin[4];
    float cos[4];
  };

  static Four SinCos(float a, float b, float c, float d) {
    Float4 sinX, cosX;
    SinCos(Float4{a, b, c, d}, sinX, cosX);
    Four out;
    for (int i = 0; i < 4; ++i) out.sin[i] = sinX[i], out.cos[i] = cosX[i];
    return out;
  }
  // The same with the lanes left in registers, for callers that go on with vector math.
  static void SinCos(const Float4& x, Float4& sinX, Float4& cosX) {
    if (AllWithin(x, kNoReduction)) return Polynomials(x, sinX, cosX);
    if (!AllWithin(x, kLimit)) return Standard(x, sinX, cosX);
    SinCosOf<Float4, Bits4>(x, sinX, cosX);
  }

  // Sine and cosine of one angle.
  static void SinCos(float a, float& sinA, float& cosA) {
    if (std::fabs(a) <= kNoReduction) return Polynomials(a, sinA, cosA);
    if (!InRange(a)) {
      sinA = std::sin(a), cosA = std::cos(a);
      return;
    }
    SinCosOf<float, uint32_t>(a, sinA, cosA);
  }

 private:
  using Bits4 = uint32_t __attribute__((vector_size(16)));

  static constexpr float kLimit = 8192;
  // Angles this small reduce to themselves in quadrant 0 (they round to k = 0), so the polynomials
  // alone give the same values without the reduction's chain: small turns, such as jitters, are common.
  static constexpr float kNoReduction = 0.78f;
  static bool InRange(float v) { return std::fabs(v) <= kLimit; }
  // One compare for the four lanes; NaN compares false.
  static bool AllWithin(const Float4& x, float limit) {
    const Float4 magnitude = std::bit_cast<Float4>(std::bit_cast<Bits4>(x) & Splat<Bits4>(0x7fffffffu));
    const auto in = magnitude <= Splat<Float4>(limit);
#if defined(__SSE__)
    return _mm_movemask_ps(std::bit_cast<__m128>(in)) == 0xF;
#else
    return in[0] && in[1] && in[2] && in[3];
#endif
  }

  static void Standard(const Float4& x, Float4& sinX, Float4& cosX) {
    for (int i = 0; i < 4; ++i) sinX[i] = std::sin(x[i]), cosX[i] = std::cos(x[i]);
  }

  // Each step is written once for any lane type, so that one angle alone pays for one lane.
  template <class F, class B>
  struct Reduced {
    F r;        // the angle less k * pi/2, within pi/4
    B quadrant; // k mod 4
  };

  template <class F, class B>
  static Reduced<F, B> Reduce(const F& x) {
    // pi/2 in three parts, the first two short enough that k times them is exact for every k within
    // the limit, so r keeps the precision of x.
    const F shifted = x * Splat<F>(0.636619772f) + Splat<F>(kRound);
    const F k = shifted - Splat<F>(kRound);
    const F r = ((x - k * Splat<F>(1.5703125f)) - k * Splat<F>(4.837512969970703125e-4f)) -
                k * Splat<F>(7.54978995489188216e-8f);
    // The low mantissa bits of the shifted value are k's, two's complement.
    return {r, std::bit_cast<B>(shifted) & Splat<B>(3u)};
  }
  // Near-minimax polynomials in r^2 over |r| <= pi/4 (errors under 1.2e-8 and 1e-9, below a tenth of
  // a unit in the last place), evaluated in two independent halves: a Horner chain would be twice as
  // long, and per-frame callers wait on it.
  template <class F>
  static F SinPoly(const F& r, const F& r2) {
    const F r4 = r2 * r2;
    const F low = Splat<F>(-0.166666647f) + r2 * Splat<F>(8.33274797e-3f);
    return r + (r * r2) * (low + r4 * Splat<F>(-1.95878909e-4f));
  }
  template <class F>
  static F CosPoly(const F& r2) {
    const F r4 = r2 * r2;
    const F low = Splat<F>(4.16666642e-2f) + r2 * Splat<F>(-1.38883030e-3f);
    return (Splat<F>(1.0f) - Splat<F>(0.5f) * r2) + r4 * (low + r4 * Splat<F>(2.45479421e-5f));
  }

  // A constant in every lane, folded by the compiler into one load.
  template <class T, class V>
  static constexpr T Splat(V v) {
    if constexpr (std::is_arithmetic_v<T>) {
      return static_cast<T>(v);
    } else {
      return T{} + v;
    }
  }

  static constexpr float kRound = 12582912.0f;  // 1.5 * 2^23: adding it rounds to a whole number

  // Sine and cosine of every lane; for one float the unused cosine folds away.
  template <class F, class B>
  static void SinCosOf(const F& x, F& sinX, F& cosX) {
    const auto [r, quadrant] = Reduce<F, B>(x);
    const F r2 = r * r;
    const B s = std::bit_cast<B>(SinPoly(r, r2)), c = std::bit_cast<B>(CosPoly(r2));
    // Quadrants 1 and 3 swap sine and cosine; the sine is negative in 2 and 3, the cosine in 1 and 2.
    // Bit masks rather than branches or lane compares: the quadrant is as good as random.
    const B one = Splat<B>(1u), two = Splat<B>(2u);
    const B swap = B{} - (quadrant & one);
    sinX = std::bit_cast<F>(((c & swap) | (s & ~swap)) ^ ((quadrant & two) << 30));
    cosX = std::bit_cast<F>(((s & swap) | (c & ~swap)) ^ (((quadrant + one) & two) << 30));
  }

  template <class F>
  static void Polynomials(const F& x, F& sinX, F& cosX) {
    const F x2 = x * x;
    sinX = SinPoly(x, x2);
    cosX = CosPoly(x2);
  }
};

}  // namespace engine
