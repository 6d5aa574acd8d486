#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Scripts/Oltrave/Base/NetMsgByteOrder.h"
#include "Scripts/Oltrave/Base/NetMsgUtil.h"

using Pelmo::Framework::NetMsgByteOrder;
using Pelmo::Framework::NetMsgUtil;

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 37 + 11);
  return v;
}

// Every width, with runs that end inside, at and past each vector step, at unaligned addresses: each
// field comes out reversed, and nothing behind the run is touched.
TEST(NetMsgByteOrderTest, RunsOfEveryLengthAreReversedFieldByField) {
  for (size_t width : {1u, 2u, 4u, 8u}) {
    for (size_t count = 0; count <= 70; ++count) {
      for (size_t shift : {0u, 1u, 3u}) {
        SCOPED_TRACE(testing::Message() << "width " << width << " count " << count << " shift " << shift);
        std::vector<uint8_t> src = Pattern(count * width + shift);
        std::vector<uint8_t> dst(count * width + shift + 16, 0xEE);
        NetMsgByteOrder::SwapRun(dst.data() + shift, src.data() + shift, count, width);
        for (size_t i = 0; i < count; ++i)
          for (size_t k = 0; k < width; ++k)
            ASSERT_EQ(dst[shift + i * width + k], src[shift + i * width + width - 1 - k]);
        for (size_t i = shift + count * width; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE);
        for (size_t i = 0; i < shift; ++i) ASSERT_EQ(dst[i], 0xEE);
      }
    }
  }
}

TEST(NetMsgByteOrderTest, TheChosenInstructionSetIsNamed) {
  std::string kind = NetMsgByteOrder::Kind();
  EXPECT_TRUE(kind == "avx2" || kind == "ssse3" || kind == "scalar") << kind;
}

// A long big-endian array of 64-bit values goes through the vector path and still reads back.
TEST(NetMsgByteOrderTest, LongBigEndianArraysRoundTrip) {
  std::vector<int64_t> values(1001);
  for (size_t i = 0; i < values.size(); ++i) values[i] = int64_t(uint64_t(i) * 0x0102030405060708ULL);
  std::vector<uint8_t> buf(8 + values.size() * 8);
  int32_t offset = 1;
  NetMsgUtil::ValueArrToBytes<int64_t>(values, buf, int32_t(values.size()), offset, true);
  EXPECT_EQ(offset, int32_t(buf.size()));
  EXPECT_EQ(buf[8 + 7], 0x00);  // the first element is 0; the second starts with its top byte
  EXPECT_EQ(buf[16], 0x01);
  offset = 1;
  EXPECT_EQ(NetMsgUtil::BytesToValueArr<int64_t>(buf, int32_t(values.size()), offset, true), values);
}

}  // namespace
