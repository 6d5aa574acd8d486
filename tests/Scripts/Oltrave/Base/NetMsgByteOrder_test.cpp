#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Scripts/Oltrave/Base/NetMsgByteOrder.h"
#include "Scripts/Oltrave/Base/NetMsgSwapPath.h"
#include "Scripts/Oltrave/Base/NetMsgUtil.h"

using Pelmo::Framework::CanRunSwapPath;
using Pelmo::Framework::NetMsgByteOrder;
using Pelmo::Framework::NetMsgSwapPath;
using Pelmo::Framework::NetMsgUtil;
using Pelmo::Framework::SwapPathName;
using Pelmo::Framework::SwapRunOn;

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 37 + 11);
  return v;
}

// Every path this processor can run: the chosen one alone would leave the narrower ones untested.
std::vector<NetMsgSwapPath> RunnablePaths() {
  std::vector<NetMsgSwapPath> paths;
  for (NetMsgSwapPath path : {NetMsgSwapPath::Scalar, NetMsgSwapPath::Ssse3, NetMsgSwapPath::Avx2})
    if (CanRunSwapPath(path)) paths.push_back(path);
  return paths;
}

// Every width, with runs that end inside, at and past each vector step, at unaligned addresses: each
// field comes out reversed, and nothing behind the run is touched.
TEST(NetMsgByteOrderTest, RunsOfEveryLengthAreReversedFieldByFieldOnEveryPath) {
  for (NetMsgSwapPath path : RunnablePaths()) {
    for (size_t width : {1u, 2u, 4u, 8u}) {
      for (size_t count = 0; count <= 70; ++count) {
        for (size_t shift : {0u, 1u, 3u}) {
          SCOPED_TRACE(testing::Message() << SwapPathName(path) << " width " << width << " count " << count
                                          << " shift " << shift);
          std::vector<uint8_t> src = Pattern(count * width + shift);
          std::vector<uint8_t> dst(count * width + shift + 16, 0xEE);
          SwapRunOn(path, dst.data() + shift, src.data() + shift, count, width);
          for (size_t i = 0; i < count; ++i)
            for (size_t k = 0; k < width; ++k)
              ASSERT_EQ(dst[shift + i * width + k], src[shift + i * width + width - 1 - k]);
          for (size_t i = shift + count * width; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE);
          for (size_t i = 0; i < shift; ++i) ASSERT_EQ(dst[i], 0xEE);
        }
      }
    }
  }
}

// A target in the same memory as its source, in place or moved either way by whole or partial
// fields: the fields come out as the source held them before, on every path.
TEST(NetMsgByteOrderTest, ARunOverlappingItsSourceReadsTheFieldsAsTheyWere) {
  for (NetMsgSwapPath path : RunnablePaths()) {
    for (size_t width : {1u, 2u, 4u, 8u}) {
      for (size_t count : {1u, 3u, 7u, 8u, 17u, 40u}) {
        for (long move : {0L, -1L, 1L, -long(width), long(width), -13L, 13L, -33L, 33L}) {
          SCOPED_TRACE(testing::Message() << SwapPathName(path) << " width " << width << " count " << count
                                          << " move " << move);
          const size_t bytes = count * width, margin = 40;
          std::vector<uint8_t> memory(bytes + 2 * margin, 0xEE);
          const std::vector<uint8_t> fields = Pattern(bytes);
          std::memcpy(memory.data() + margin, fields.data(), bytes);
          std::vector<uint8_t> expected = memory;
          for (size_t i = 0; i < count; ++i)
            for (size_t k = 0; k < width; ++k)
              expected[margin + move + i * width + k] = fields[i * width + width - 1 - k];
          SwapRunOn(path, memory.data() + margin + move, memory.data() + margin, count, width);
          ASSERT_EQ(memory, expected);
        }
      }
    }
  }
}

TEST(NetMsgByteOrderTest, TheChosenInstructionSetIsTheWidestThisProcessorRuns) {
  EXPECT_STREQ(NetMsgByteOrder::Kind(), SwapPathName(RunnablePaths().back()));
  EXPECT_TRUE(CanRunSwapPath(NetMsgSwapPath::Scalar));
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

// The codec reads an array into the very memory it reads from: each value as the buffer held it.
TEST(NetMsgByteOrderTest, AnArrayReadInPlaceGivesTheBufferedValues) {
  alignas(8) const uint8_t buf[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                      0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x2A};
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    alignas(8) uint8_t copy[16];
    std::memcpy(copy, buf, sizeof buf);
    std::span<uint32_t> target(reinterpret_cast<uint32_t*>(copy), 4);
    int32_t offset = 0;
    NetMsgUtil::BytesToValueArr<uint32_t>(std::span<const uint8_t>(copy), target, 4, offset, big);
    EXPECT_EQ(offset, 16);
    const std::vector<uint32_t> expected = big ? std::vector<uint32_t>{0x01020304, 0x05060708, 0x090A0B0C, 0x2A}
                                               : std::vector<uint32_t>{0x04030201, 0x08070605, 0x0C0B0A09, 0x2A000000};
    EXPECT_EQ(std::vector<uint32_t>(target.begin(), target.end()), expected);
  }
  // Bools one byte on: the target starts inside the bytes still to be read.
  alignas(8) uint8_t flags[8] = {0, 1, 2, 0, 5, 0, 0, 0};
  std::span<bool> shifted(reinterpret_cast<bool*>(flags + 1), 5);
  int32_t offset = 0;
  NetMsgUtil::BytesToValueArr<bool>(std::span<const uint8_t>(flags, 5), shifted, 5, offset, true);
  EXPECT_EQ(std::vector<bool>(shifted.begin(), shifted.end()), (std::vector<bool>{false, true, true, false, true}));
}

}  // namespace
