/*
 * Reverses the bytes of each field in a run, with a loop picked by field width and processor. On
 * x86, SwapRun goes through SwapWidth, which asks Chosen for the instruction set; the vector loops
 * take whole blocks and leave the rest to SwapScalar. Elsewhere SwapScalar does the whole run. The
 * loops produce the same bytes, so the choice affects speed only.
 */
#include "Scripts/Oltrave/Base/NetMsgByteOrder.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTOR_SHUFFLE_SWAPS 1
#endif

namespace Pelmo::Framework {
namespace {

template <size_t N>
void SwapScalar(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < N; ++k) dst[i * N + k] = src[i * N + N - 1 - k];
  }
}

#ifdef VANTOR_SHUFFLE_SWAPS

// Shuffle pattern that reverses each field of width bytes within 16 bytes.
template <size_t N>
constexpr uint8_t PatternByte(size_t i) {
  // Width 4, index 5: the field starts at 5 / 4 * 4 = 4 and the mirrored place in it is 3 - 1 = 2,
  // so the byte comes from 6.
  return uint8_t(i / N * N + (N - 1 - i % N));
}
template <size_t N>
struct Pattern {
  alignas(32) uint8_t bytes[32];
  constexpr Pattern() : bytes() {
    // The AVX2 shuffle works on each 16-byte half separately, so the second half repeats indices 0
    // to 15 instead of going on to 31.
    for (size_t i = 0; i < 32; ++i) bytes[i] = PatternByte<N>(i % 16);
  }
};
template <size_t N>
constexpr Pattern<N> kPattern{};

// The target attribute lets this function use SSSE3 even when the rest of the build does not, so
// it may run only after Detect has found the feature.
template <size_t N>
__attribute__((target("ssse3"))) void SwapSsse3(uint8_t* dst, const uint8_t* src, size_t count) {
  const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kPattern<N>.bytes));
  size_t bytes = count * N, i = 0;
  for (; i + 16 <= bytes; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi8(v, mask));
  }
  SwapScalar<N>(dst + i, src + i, (bytes - i) / N);
}

template <size_t N>
__attribute__((target("avx2"))) void SwapAvx2(uint8_t* dst, const uint8_t* src, size_t count) {
  const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPattern<N>.bytes));
  size_t bytes = count * N, i = 0;
  for (; i + 64 <= bytes; i += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(a, mask));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), _mm256_shuffle_epi8(b, mask));
  }
  for (; i + 32 <= bytes; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(v, mask));
  }
  // For 27 fields of 4 bytes, 108 in all, one block of 64 and one of 32 are done by now and the
  // last 12 bytes go on as 3 fields. No field is split, because 32 is a multiple of each width.
  SwapScalar<N>(dst + i, src + i, (bytes - i) / N);
}

enum class Isa { Avx2, Ssse3, Scalar };

Isa Detect() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return Isa::Avx2;
  if (__builtin_cpu_supports("ssse3")) return Isa::Ssse3;
  return Isa::Scalar;
}

Isa Chosen() {
  static const Isa isa = Detect();
  return isa;
}

template <size_t N>
void SwapWidth(uint8_t* dst, const uint8_t* src, size_t count) {
  switch (Chosen()) {
    case Isa::Avx2: return SwapAvx2<N>(dst, src, count);
    case Isa::Ssse3: return SwapSsse3<N>(dst, src, count);
    case Isa::Scalar: return SwapScalar<N>(dst, src, count);
  }
}

#endif

}  // namespace

void NetMsgByteOrder::SwapRun(uint8_t* dst, const uint8_t* src, size_t count, size_t width) {
  if (count == 0) return;
  if (width == 1) {
    std::memcpy(dst, src, count);
    return;
  }
#ifdef VANTOR_SHUFFLE_SWAPS
  if (width == 2) return SwapWidth<2>(dst, src, count);
  if (width == 4) return SwapWidth<4>(dst, src, count);
  // A width other than 1, 2 or 4 is handled as 8, so the caller has to pass a valid one.
  return SwapWidth<8>(dst, src, count);
#else
  if (width == 2) return SwapScalar<2>(dst, src, count);
  if (width == 4) return SwapScalar<4>(dst, src, count);
  SwapScalar<8>(dst, src, count);
#endif
}

const char* NetMsgByteOrder::Kind() {
#ifdef VANTOR_SHUFFLE_SWAPS
  switch (Chosen()) {
    case Isa::Avx2: return "avx2";
    case Isa::Ssse3: return "ssse3";
    case Isa::Scalar: break;
  }
#endif
  return "scalar";
}

}  // namespace Pelmo::Framework
