#include "Scripts/Oltrave/Base/NetMsgByteOrder.h"

#include <cstring>
#include <initializer_list>

#include "Scripts/Oltrave/Base/NetMsgSwapPath.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTOR_SHUFFLE_SWAPS 1
#endif

namespace Pelmo::Framework {
namespace {

// Each field is loaded whole before it is stored, so a field read in place comes out right.
template <size_t N>
void SwapField(uint8_t* dst, const uint8_t* src) {
  if constexpr (N == 2) {
    uint16_t v;
    std::memcpy(&v, src, N);
    v = __builtin_bswap16(v);
    std::memcpy(dst, &v, N);
  } else if constexpr (N == 4) {
    uint32_t v;
    std::memcpy(&v, src, N);
    v = __builtin_bswap32(v);
    std::memcpy(dst, &v, N);
  } else {
    uint64_t v;
    std::memcpy(&v, src, N);
    v = __builtin_bswap64(v);
    std::memcpy(dst, &v, N);
  }
}

// Front to back: right for separate runs and for a target at or before its source.
template <size_t N>
void SwapScalar(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i) SwapField<N>(dst + i * N, src + i * N);
}

// Back to front, for a target that starts inside its source: each field is read before the fields
// in front of it are written over it.
template <size_t N>
void SwapScalarBackwards(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = count; i-- > 0;) SwapField<N>(dst + i * N, src + i * N);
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

// The vector loops load each block before storing it and move forwards, so like the scalar loop
// they are right for a target at or before its source.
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
  SwapScalar<N>(dst + i, src + i, (bytes - i) / N);
}

#endif

// path is one this processor runs: it is checked once, not on every run.
template <size_t N>
void SwapWidth(NetMsgSwapPath path, uint8_t* dst, const uint8_t* src, size_t count) {
  const uintptr_t to = reinterpret_cast<uintptr_t>(dst), from = reinterpret_cast<uintptr_t>(src);
  if (to > from && to - from < count * N) return SwapScalarBackwards<N>(dst, src, count);
#ifdef VANTOR_SHUFFLE_SWAPS
  switch (path) {
    case NetMsgSwapPath::Avx2: return SwapAvx2<N>(dst, src, count);
    case NetMsgSwapPath::Ssse3: return SwapSsse3<N>(dst, src, count);
    case NetMsgSwapPath::Scalar: break;
  }
#else
  (void)path;
#endif
  SwapScalar<N>(dst, src, count);
}

void SwapRunnable(NetMsgSwapPath path, uint8_t* dst, const uint8_t* src, size_t count, size_t width) {
  if (count == 0) return;
  if (width == 1) {
    std::memmove(dst, src, count);
    return;
  }
  if (width == 2) return SwapWidth<2>(path, dst, src, count);
  if (width == 4) return SwapWidth<4>(path, dst, src, count);
  SwapWidth<8>(path, dst, src, count);
}

NetMsgSwapPath Widest() {
  for (NetMsgSwapPath path : {NetMsgSwapPath::Avx2, NetMsgSwapPath::Ssse3})
    if (CanRunSwapPath(path)) return path;
  return NetMsgSwapPath::Scalar;
}

NetMsgSwapPath Chosen() {
  static const NetMsgSwapPath path = Widest();
  return path;
}

}  // namespace

bool CanRunSwapPath(NetMsgSwapPath path) {
  switch (path) {
    case NetMsgSwapPath::Scalar: return true;
#ifdef VANTOR_SHUFFLE_SWAPS
    case NetMsgSwapPath::Ssse3: __builtin_cpu_init(); return __builtin_cpu_supports("ssse3");
    case NetMsgSwapPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
  }
  return false;
}

const char* SwapPathName(NetMsgSwapPath path) {
  switch (path) {
    case NetMsgSwapPath::Avx2: return "avx2";
    case NetMsgSwapPath::Ssse3: return "ssse3";
    case NetMsgSwapPath::Scalar: break;
  }
  return "scalar";
}

void SwapRunOn(NetMsgSwapPath path, uint8_t* dst, const uint8_t* src, size_t count, size_t width) {
  SwapRunnable(CanRunSwapPath(path) ? path : NetMsgSwapPath::Scalar, dst, src, count, width);
}

// The chosen path was checked when it was chosen.
void NetMsgByteOrder::SwapRun(uint8_t* dst, const uint8_t* src, size_t count, size_t width) {
  SwapRunnable(Chosen(), dst, src, count, width);
}

const char* NetMsgByteOrder::Kind() { return SwapPathName(Chosen()); }

}  // namespace Pelmo::Framework
