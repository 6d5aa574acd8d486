// Random buffers read and written with random field layouts. Beyond the sanitizers it checks that
// the codec only ever throws its argument errors, keeps the running offset inside the buffer, leaves
// a buffer untouched by reads and by refused single fields, and reads back what it wrote; and that
// every byte-swapping path the processor runs agrees, in place and on overlapping runs too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Scripts/Oltrave/Base/NetMsgSwapPath.h"
#include "Scripts/Oltrave/Base/NetMsgUtil.h"

using Pelmo::Framework::CanRunSwapPath;
using Pelmo::Framework::NetMsgSwapPath;
using Pelmo::Framework::NetMsgUtil;
using Pelmo::Framework::SwapRunOn;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// About one draw in sixteen is any 32-bit value, negative and huge ones included. The rest run
// from 0 to size + 8, so with 128 bytes the offsets 129 to 136 also test the edge just past the
// end.
int32_t PickOffset(FuzzedDataProvider& in, int32_t size) {
  if (in.ConsumeIntegralInRange(0, 15) == 0) return in.ConsumeIntegral<int32_t>();
  return in.ConsumeIntegralInRange<int32_t>(0, size + 8);
}

// Mostly 0 to 40, so that both outcomes occur: 40 one-byte fields can fit a 128-byte buffer, while
// 40 eight-byte fields need 320 bytes and cannot.
int32_t PickCount(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 15) == 0) return in.ConsumeIntegral<int32_t>();
  return in.ConsumeIntegralInRange<int32_t>(0, 40);
}

// Compares bytes instead of using ==, because a NaN differs from itself under == and 0.0 equals
// -0.0 although their bits differ.
template <class T>
bool SameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
T Value(FuzzedDataProvider& in) {
  // A bool may only hold 0 or 1, so it is not copied from raw bytes like the other types.
  if constexpr (std::is_same_v<T, bool>) {
    return in.ConsumeBool();
  } else {
    T v{};
    // Zeroed because ConsumeData delivers fewer bytes when the input runs out; the rest of the
    // value is then zero instead of indeterminate.
    uint8_t raw[sizeof(T)] = {};
    in.ConsumeData(raw, sizeof(T));
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }
}

template <class T>
void OneField(FuzzedDataProvider& in, std::vector<uint8_t>& buf) {
  const std::vector<uint8_t> before = buf;
  // The view aliases buf, so a read after a write sees the bytes just written; the copy taken
  // before stays as the reference.
  const std::span<const uint8_t> view(buf);
  int32_t start = PickOffset(in, int32_t(buf.size()));
  int32_t offset = start;
  bool big = in.ConsumeBool();
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: {
      T v = Value<T>(in);
      try {
        NetMsgUtil::ValueToBytes<T>(v, buf, offset, big);
      } catch (const NetMsgUtil::ArgumentOutOfRange&) {
        Check(offset == start && buf == before);
        return;
      }
      int32_t back = start;
      // Reading from the same start in the same byte order must return the same bits and end where
      // the write ended.
      Check(SameBits(NetMsgUtil::BytesToValue<T>(view, back, big), v) && back == offset);
      break;
    }
    case 1: {
      try {
        NetMsgUtil::BytesToValue<T>(view, offset, big);
      } catch (const NetMsgUtil::ArgumentOutOfRange&) {
        Check(offset == start);
      }
      Check(buf == before);
      break;
    }
    case 2: {
      size_t given = in.ConsumeIntegralInRange<size_t>(0, 48);
      std::unique_ptr<T[]> arr(new T[given]());  // not std::vector: bool needs real elements
      for (size_t i = 0; i < given; ++i) arr[i] = Value<T>(in);
      // Drawn independently of given, so the codec is asked for fewer or more elements than the
      // array holds.
      int32_t len = PickCount(in);
      try {
        NetMsgUtil::ValueArrToBytes<T>(std::span<const T>(arr.get(), given), buf, len, offset, big);
      } catch (const NetMsgUtil::ArgumentOutOfRange&) {
        // A refused array write is not held to an untouched buffer as a refused single field is;
        // only the offset check at the end applies.
        break;
      }
      int32_t back = start;
      std::vector<T> read = NetMsgUtil::BytesToValueArr<T>(view, len, back, big);
      Check(back == offset && read.size() == size_t(len));
      // Elements beyond those given must read as zero: with 3 given and a len of 5, indexes 3 and
      // 4 are compared with T{}. With 5 given and a len of 3, only the first three are compared.
      for (size_t i = 0; i < read.size(); ++i) Check(SameBits<T>(read[i], i < given ? arr[i] : T{}));
      break;
    }
    case 3: {
      try {
        NetMsgUtil::BytesToValueArr<T>(view, PickCount(in), offset, big);
      } catch (const NetMsgUtil::ArgumentOutOfRange&) {
      }
      Check(buf == before);
      break;
    }
    case 4: {
      // Room and count are independent, so the target may be too small for the count; a write past
      // its end is left for the sanitizers to report.
      size_t room = in.ConsumeIntegralInRange<size_t>(0, 48);
      std::unique_ptr<T[]> target(new T[room]());
      try {
        NetMsgUtil::BytesToValueArr<T>(view, std::span<T>(target.get(), room), PickCount(in), offset, big);
      } catch (const NetMsgUtil::ArgumentOutOfRange&) {
      }
      Check(buf == before);
      break;
    }
    default: {
      int32_t row = PickCount(in), col = PickCount(in);
      try {
        auto grid = NetMsgUtil::BytesToValue2DArr<T>(view, row, col, offset, big);
        // Each factor is widened before multiplying, so the product is not computed in 32 bits.
        Check(grid.values.size() == size_t(row) * size_t(col));
      } catch (const NetMsgUtil::ArgumentOutOfRange&) {
      }
      Check(buf == before);
      break;
    }
  }
  // A refused call may leave a start that lies outside the buffer, such as 130 for 128 bytes, so
  // an unchanged offset passes whatever its value.
  Check(offset == start || (offset >= 0 && offset <= int32_t(buf.size())));
}

void OneText(FuzzedDataProvider& in, std::vector<uint8_t>& buf) {
  int32_t start = PickOffset(in, int32_t(buf.size()));
  int32_t len = PickCount(in);
  int32_t offset = start;
  if (in.ConsumeBool()) {
    std::string text = in.ConsumeRandomLengthString(64);
    const std::vector<uint8_t> before = buf;
    try {
      NetMsgUtil::StringToBytes(text, buf, len, offset);
    } catch (const std::invalid_argument&) {
      Check(offset == start && buf == before);
      return;
    } catch (const NetMsgUtil::ArgumentOutOfRange&) {
      Check(offset == start && buf == before);
      return;
    }
    // The offset moves by the field length len, not by the length of the text.
    Check(offset == start + len);
    int32_t back = start;
    Check(NetMsgUtil::BytesToString(buf, len, back).size() <= size_t(len) * 3 && back == offset);
    return;
  }
  try {
    std::string text = NetMsgUtil::BytesToString(buf, len, offset);
    Check(offset == start + len && text.size() <= size_t(len) * 3);
  } catch (const NetMsgUtil::ArgumentOutOfRange&) {
    Check(offset == start);
  }
}

// One run of fields swapped on every path this processor runs, into a target that may overlap its
// source either way: each gives the fields as the source held them.
void OneSwap(FuzzedDataProvider& in, const std::vector<uint8_t>& buf) {
  static constexpr size_t kWidths[] = {1, 2, 4, 8};
  const size_t width = kWidths[in.ConsumeIntegralInRange<size_t>(0, 3)];
  // Rounds down: 13 bytes at width 4 make 3 fields, and the last byte must stay as it was.
  const size_t count = buf.size() / width;
  const size_t margin = in.ConsumeIntegralInRange<size_t>(0, 2 * width + 33);
  // The source starts at margin and the target anywhere from 0 to twice that, so the target lies
  // before, on or after the source. With 16 bytes and a margin of 10 the block has 36 bytes, and
  // the furthest target covers 20 to 35.
  const size_t move = in.ConsumeIntegralInRange<size_t>(0, 2 * margin);
  std::vector<uint8_t> expected(buf.size() + 2 * margin, 0xEE);
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!buf.empty()) std::memcpy(expected.data() + margin, buf.data(), buf.size());
  // Copied before the swapped fields go into expected, so each path begins with the unswapped
  // bytes.
  const std::vector<uint8_t> start = expected;
  // Reads from buf, not from expected, so an overlap cannot disturb the reference result.
  for (size_t i = 0; i < count; ++i)
    for (size_t k = 0; k < width; ++k) expected[move + i * width + k] = buf[i * width + width - 1 - k];
  for (NetMsgSwapPath path : {NetMsgSwapPath::Scalar, NetMsgSwapPath::Ssse3, NetMsgSwapPath::Avx2}) {
    if (!CanRunSwapPath(path)) continue;
    std::vector<uint8_t> memory = start;
    SwapRunOn(path, memory.data() + move, memory.data() + margin, count, width);
    // Compares the whole block, so a write outside the target run fails too.
    Check(memory == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // One buffer serves all steps, so later reads also meet what earlier steps wrote.
  std::vector<uint8_t> buf = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 128));
  for (int step = 0; step < 32 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 13)) {
      case 0: OneField<uint8_t>(in, buf); break;
      case 1: OneField<uint16_t>(in, buf); break;
      case 2: OneField<uint32_t>(in, buf); break;
      case 3: OneField<uint64_t>(in, buf); break;
      case 4: OneField<float>(in, buf); break;
      case 5: OneField<double>(in, buf); break;
      case 6: OneField<int32_t>(in, buf); break;
      case 7: OneField<int64_t>(in, buf); break;
      case 8: OneField<int16_t>(in, buf); break;
      case 9: OneField<bool>(in, buf); break;
      case 10: OneField<char16_t>(in, buf); break;
      case 11: OneField<int8_t>(in, buf); break;
      case 12: OneSwap(in, buf); break;
      default: OneText(in, buf); break;
    }
  }
  return 0;
}
