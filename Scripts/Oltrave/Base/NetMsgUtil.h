#pragma once
// Field codec of the game's network messages: fixed-width primitives at a running offset kept by the
// caller, each aligned to its own width from the buffer's start, little-endian unless asked otherwise;
// arrays of a count the caller fixes; texts as zero-filled windows of UTF-8. No framing at all.
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Scripts/Oltrave/Base/NetMsgByteOrder.h"

namespace Pelmo::Framework {

class NetMsgUtil {
 public:
  // An argument outside its valid range: which parameter, and why.
  class ArgumentOutOfRange : public std::out_of_range {
   public:
    ArgumentOutOfRange(std::string paramName, std::string message);
    const std::string& ParamName() const { return mParamName; }
    const std::string& Message() const { return mMessage; }

   private:
    std::string mParamName;
    std::string mMessage;
  };

  // A two-dimensional array read row by row; values holds rows * cols elements in that order.
  template <class T>
  struct Grid {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<T> values;
    decltype(auto) at(size_t row, size_t col) { return values[row * size_t(cols) + col]; }
    decltype(auto) at(size_t row, size_t col) const { return values[row * size_t(cols) + col]; }
  };

  static constexpr const char* kStandardOutOfRange =
      "Specified argument was out of the range of valid values.";

  // Width in bytes of a message element type, -1 for a type that is not one.
  template <class T>
  static constexpr int GetSizeOf() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, char16_t> ||
                  std::is_same_v<U, float> || std::is_same_v<U, double>) {
      return int(sizeof(U));
    } else if constexpr (IsPlainInteger<U>()) {
      return int(sizeof(U));
    } else {
      return -1;
    }
  }

  // Advances a running size by one field of width filedSize, alignment gap included.
  static void GetAlignmentSize(int filedSize, int32_t& size);

  template <class T>
  static void ValueToBytes(T value, std::span<uint8_t> buffer, int32_t& offset, bool needBigEndian) {
    if constexpr (GetSizeOf<T>() <= 0) {
      ThrowNotPrimitiveWrite();
    } else {
      size_t p = FieldStart<GetSizeOf<T>(), false>(buffer.size(), offset);
      Store(buffer.data() + p, value, needBigEndian);
      offset = int32_t(p + sizeof(T));
    }
  }

  // Writes exactly len elements; elements missing from arr (an empty span stands for null) are zero.
  template <class T>
  static void ValueArrToBytes(std::span<const T> arr, std::span<uint8_t> buffer, int32_t len,
                              int32_t& offset, bool needBigEndian) {
    if constexpr (GetSizeOf<T>() <= 0) {
      ThrowNotPrimitiveWrite();
    } else {
      constexpr int w = GetSizeOf<T>();
      CheckCount(buffer.size(), offset, len, 1, w, "len");
      size_t given = arr.size() < size_t(len) ? arr.size() : size_t(len);
      size_t p = 0;
      if (len > 0 && FitsWhole(buffer.size(), offset, size_t(len), w, p)) {
        StoreRun(buffer.data() + p, arr.data(), given, needBigEndian);
        std::memset(buffer.data() + p + given * w, 0, (size_t(len) - given) * w);
        offset = int32_t(p + size_t(len) * w);
        return;
      }
      // The gap pushes the tail past the end: write field by field up to the one that fails.
      for (size_t i = 0; i < size_t(len); ++i) {
        ValueToBytes<T>(i < given ? arr[i] : T{}, buffer, offset, needBigEndian);
      }
    }
  }

  template <class T>
  static T BytesToValue(std::span<const uint8_t> buffer, int32_t& offset, bool isBigEndian) {
    if constexpr (GetSizeOf<T>() <= 0) {
      ThrowNotPrimitiveRead();
    } else {
      size_t p = FieldStart<GetSizeOf<T>(), true>(buffer.size(), offset);
      T value = Load<T>(buffer.data() + p, isBigEndian);
      offset = int32_t(p + sizeof(T));
      return value;
    }
  }

  template <class T>
  static T BytesToValue(std::span<const uint8_t> buffer, bool isBigEndian) {
    int32_t offset = 0;
    return BytesToValue<T>(buffer, offset, isBigEndian);
  }

  // A running offset given without the byte order would silently pick the overload above.
  template <class T>
  static T BytesToValue(std::span<const uint8_t> buffer, int32_t& offset) = delete;

  template <class T>
  static std::vector<T> BytesToValueArr(std::span<const uint8_t> buffer, int32_t len, int32_t& offset,
                                        bool isBigEndian) {
    if constexpr (GetSizeOf<T>() <= 0) {
      ThrowNotPrimitiveRead();
    } else {
      CheckCount(buffer.size(), offset, len, 1, GetSizeOf<T>(), "len");
      std::vector<T> out(static_cast<size_t>(len));
      ReadElements<T>(buffer, out, size_t(len), offset, isBigEndian);
      return out;
    }
  }

  template <class T>
  static std::vector<T> BytesToValueArr(std::span<const uint8_t> buffer, int32_t len, bool isBigEndian) {
    int32_t offset = 0;
    return BytesToValueArr<T>(buffer, len, offset, isBigEndian);
  }

  template <class T>
  static std::vector<T> BytesToValueArr(std::span<const uint8_t> buffer, int32_t len, int32_t& offset) = delete;

  // Fills target[0] to target[len - 1] without allocating.
  template <class T>
  static void BytesToValueArr(std::span<const uint8_t> buffer, std::span<T> target, int32_t len,
                              int32_t& offset, bool isBigEndian) {
    if constexpr (GetSizeOf<T>() <= 0) {
      ThrowNotPrimitiveRead();
    } else {
      CheckCount(buffer.size(), offset, len, 1, GetSizeOf<T>(), "len");
      if (target.size() < size_t(len)) throw ArgumentOutOfRange("target", kStandardOutOfRange);
      ReadElements<T>(buffer, target, size_t(len), offset, isBigEndian);
    }
  }

  template <class T>
  static Grid<T> BytesToValue2DArr(std::span<const uint8_t> buffer, int32_t row, int32_t col,
                                   int32_t& offset, bool isBigEndian) {
    if constexpr (GetSizeOf<T>() <= 0) {
      ThrowNotPrimitiveRead();
    } else {
      if (row < 0) throw ArgumentOutOfRange("row", "Row count must not be negative.");
      CheckCount(buffer.size(), offset, col, row, GetSizeOf<T>(), "col");
      size_t count = size_t(row) * size_t(col);
      Grid<T> grid{row, col, std::vector<T>(count)};
      ReadElements<T>(buffer, grid.values, count, offset, isBigEndian);
      return grid;
    }
  }

  // Writes the UTF-8 bytes of at most len UTF-16 code units of value into a window of len bytes and
  // zero-fills the rest; an empty value (null included) gives an all-zero window.
  static void StringToBytes(std::string_view value, std::span<uint8_t> buffer, int32_t len, int32_t& offset);

  // Reads a window of len bytes up to its first zero byte; malformed UTF-8 becomes U+FFFD.
  static std::string BytesToString(std::span<const uint8_t> buffer, int32_t len, int32_t& offset);

 private:
  template <class U>
  static constexpr bool IsPlainInteger() {
    return std::is_integral_v<U> && !std::is_same_v<U, bool> && !std::is_same_v<U, char> &&
           !std::is_same_v<U, wchar_t> && !std::is_same_v<U, char8_t> && !std::is_same_v<U, char16_t> &&
           !std::is_same_v<U, char32_t> && (sizeof(U) == 1 || sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8);
  }

  template <size_t N>
  using Bits = std::conditional_t<N == 1, uint8_t,
               std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>>;

  template <class U>
  static U Swap(U v) {
    if constexpr (sizeof(U) == 1) return v;
    else if constexpr (sizeof(U) == 2) return __builtin_bswap16(v);
    else if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
    else return __builtin_bswap64(v);
  }

  // Byte order of the host differs from the one asked for.
  static bool NeedsSwap(bool bigEndian) { return bigEndian != (std::endian::native == std::endian::big); }

  template <class T>
  static void Store(uint8_t* p, T value, bool bigEndian) {
    using B = Bits<sizeof(T)>;
    B bits;
    if constexpr (std::is_same_v<std::remove_cv_t<T>, bool>) bits = value ? 1 : 0;
    else bits = std::bit_cast<B>(value);
    if (NeedsSwap(bigEndian)) bits = Swap(bits);
    std::memcpy(p, &bits, sizeof(B));
  }

  template <class T>
  static T Load(const uint8_t* p, bool bigEndian) {
    using B = Bits<sizeof(T)>;
    B bits;
    std::memcpy(&bits, p, sizeof(B));
    if (NeedsSwap(bigEndian)) bits = Swap(bits);
    if constexpr (std::is_same_v<std::remove_cv_t<T>, bool>) return bits != 0;
    else return std::bit_cast<T>(bits);
  }

  template <class T>
  static void StoreRun(uint8_t* p, const T* src, size_t count, bool bigEndian) {
    if (count == 0) return;
    if constexpr (std::is_same_v<std::remove_cv_t<T>, bool>) {
      for (size_t i = 0; i < count; ++i) p[i] = src[i] ? 1 : 0;
    } else if (NeedsSwap(bigEndian)) {
      SwapRun<sizeof(T)>(p, reinterpret_cast<const uint8_t*>(src), count);
    } else {
      std::memmove(p, src, count * sizeof(T));
    }
  }

  // Copies count fields of width N, reversing each one's bytes (vectorised, out of line). The caller's
  // values and the buffer may be the same memory: no restrict here.
  template <size_t N>
  static void SwapRun(uint8_t* dst, const uint8_t* src, size_t count) {
    NetMsgByteOrder::SwapRun(dst, src, count, N);
  }

  // Reads count elements into out: in one run when they all fit behind the aligned start, else one by
  // one, so that a field running past the end fails with the single-value error after its predecessors.
  template <class T, class Out>
  static void ReadElements(std::span<const uint8_t> buffer, Out& out, size_t count, int32_t& offset,
                           bool isBigEndian) {
    size_t p = 0;
    if (count == 0) return;
    if (FitsWhole(buffer.size(), offset, count, sizeof(T), p)) {
      LoadRun<T>(buffer.data() + p, out, count, isBigEndian);
      offset = int32_t(p + count * sizeof(T));
      return;
    }
    for (size_t i = 0; i < count; ++i) out[i] = BytesToValue<T>(buffer, offset, isBigEndian);
  }

  template <class T, class Out>
  static void LoadRun(const uint8_t* p, Out& out, size_t count, bool bigEndian) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, bool>) {
      LoadBools(p, out, count);
    } else if (NeedsSwap(bigEndian)) {
      SwapRun<sizeof(T)>(reinterpret_cast<uint8_t*>(out.data()), p, count);
    } else {
      std::memmove(out.data(), p, count * sizeof(T));
    }
  }

  // A target that starts inside the bytes it is read from is filled back to front, so every byte is
  // read before it is written over.
  template <class Out>
  static void LoadBools(const uint8_t* p, Out& out, size_t count) {
    bool backwards = false;
    if constexpr (requires { out.data(); }) {
      const uintptr_t to = reinterpret_cast<uintptr_t>(out.data()), from = reinterpret_cast<uintptr_t>(p);
      backwards = to > from && to - from < count;
    }
    if (backwards) {
      for (size_t i = count; i-- > 0;) out[i] = p[i] != 0;
    } else {
      for (size_t i = 0; i < count; ++i) out[i] = p[i] != 0;
    }
  }

  // Aligned start of one field of width W at offset, checked in 64 bits; the refusals are out of line.
  template <int W, bool Reading>
  static size_t FieldStart(size_t bufferSize, int32_t offset) {
    constexpr uint64_t a = W < 8 ? W : 8;
    if (offset < 0) ThrowNegativeOffset();
    uint64_t p = (uint64_t(offset) + (a - 1)) / a * a;
    if (p > bufferSize || bufferSize - p < W) {
      if constexpr (Reading) ThrowReadLimits();
      ThrowBufferTooSmall();
    }
    if (p + W > uint64_t(INT32_MAX)) ThrowPastLargestOffset();
    return size_t(p);
  }

  static int64_t GetAlignmentIndex(int filedSize, int64_t offset);
  // Refuses a negative offset or count and a buffer with fewer than outer * count * width bytes from
  // the offset on, all in 64 bits before anything is touched.
  static void CheckCount(size_t bufferSize, int32_t offset, int32_t count, int32_t outer, int width,
                         const char* countName);
  // Whether count elements of width fit behind the aligned start p (and p is set).
  static bool FitsWhole(size_t bufferSize, int32_t offset, size_t count, size_t width, size_t& p);
  [[noreturn]] static void ThrowNegativeOffset();
  [[noreturn]] static void ThrowReadLimits();
  [[noreturn]] static void ThrowBufferTooSmall();
  [[noreturn]] static void ThrowPastLargestOffset();
  [[noreturn]] static void ThrowNotPrimitiveRead();
  [[noreturn]] static void ThrowNotPrimitiveWrite();
};

}  // namespace Pelmo::Framework
