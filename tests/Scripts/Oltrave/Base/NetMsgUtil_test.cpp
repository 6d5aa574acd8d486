/*
 * Pins the wire format of a message codec that moves numbers, arrays, grids and text between
 * values and a byte buffer. Callers pass a running offset: a number first rounds it up to a
 * multiple of its width, text does not, and a successful call leaves it just behind the field.
 * Nothing in the buffer describes its contents, so a reader has to repeat the writer's types,
 * counts and byte order in the same sequence. Bad input throws; the tests also check what the
 * buffer and the offset hold afterwards, because callers may go on using both.
 */
#include "Scripts/Oltrave/Base/NetMsgUtil.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using Pelmo::Framework::NetMsgUtil;
using Bytes = std::vector<uint8_t>;

namespace {

// Which of the two texts appears tells the checks apart: the second belongs to reading a single
// number past the end, the first to writes and to the up-front size checks of arrays.
constexpr const char* kStandard = "Specified argument was out of the range of valid values.";
constexpr const char* kReadLimits = "Offset and size exceed byte array limits.";

// Runs f, which must throw ArgumentOutOfRange naming param (and message, when given).
void ExpectOutOfRange(const std::function<void()>& f, const std::string& param, const std::string& message = "") {
  try {
    f();
    // Does not end the test, so the checks on the buffer and offset that follow the call still
    // run. An exception of another type is not caught here and fails the test through gtest.
    ADD_FAILURE() << "no error for parameter " << param;
  } catch (const NetMsgUtil::ArgumentOutOfRange& e) {
    EXPECT_EQ(e.ParamName(), param);
    if (!message.empty()) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

// Filled with 0xAA rather than zero, so that a byte left alone can be told from one written as 0.
Bytes Filled(size_t n, uint8_t v = 0xAA) { return Bytes(n, v); }

// As wide as an int32_t on common platforms, yet refused: support goes by type and not by size.
struct Unknown {
  int a;
};

}  // namespace

TEST(NetMsgUtilTest, WidthsOfTheTwelveTypesAndNoneOfOthers) {
  EXPECT_EQ(NetMsgUtil::GetSizeOf<uint8_t>(), 1);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<uint16_t>(), 2);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<uint32_t>(), 4);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<uint64_t>(), 8);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<float>(), 4);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<double>(), 8);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<int32_t>(), 4);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<int64_t>(), 8);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<int16_t>(), 2);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<bool>(), 1);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<char16_t>(), 2);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<int8_t>(), 1);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<std::string>(), -1);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<long double>(), -1);
  // char is a type of its own in C++, distinct from int8_t and uint8_t, so their entries do not
  // cover it.
  EXPECT_EQ(NetMsgUtil::GetSizeOf<char>(), -1);
  EXPECT_EQ(NetMsgUtil::GetSizeOf<Unknown>(), -1);
}

TEST(NetMsgUtilTest, TypesOutsideTheTableAreRefused) {
  Bytes buf = Filled(16);
  int32_t offset = 0;
  EXPECT_THROW(NetMsgUtil::BytesToValue<Unknown>(buf, offset, false), std::invalid_argument);
  EXPECT_THROW(NetMsgUtil::BytesToValueArr<Unknown>(buf, 1, offset, false), std::invalid_argument);
  // Writing reports an unsupported type differently from reading: as an out-of-range "buffer", not
  // as invalid_argument.
  ExpectOutOfRange([&] { NetMsgUtil::ValueToBytes(Unknown{1}, buf, offset, false); }, "buffer");
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(buf, Filled(16));
}

// Worked through: the byte takes 0, the int moves from 1 to 4 and ends at 8, the short ends at 10,
// and the long moves from 10 to 16 and ends at 24.
TEST(NetMsgUtilTest, MixedFieldsAlignToTheirWidths) {
  Bytes buf(24);
  int32_t offset = 0;
  NetMsgUtil::ValueToBytes<uint8_t>(0x11, buf, offset, false);
  EXPECT_EQ(offset, 1);
  NetMsgUtil::ValueToBytes<int32_t>(0x22, buf, offset, false);
  EXPECT_EQ(offset, 8);
  NetMsgUtil::ValueToBytes<int16_t>(0x33, buf, offset, false);
  EXPECT_EQ(offset, 10);
  NetMsgUtil::ValueToBytes<int64_t>(0x44, buf, offset, false);
  EXPECT_EQ(offset, 24);
  EXPECT_EQ(buf[0], 0x11);
  EXPECT_EQ(buf[4], 0x22);
  EXPECT_EQ(buf[8], 0x33);
  EXPECT_EQ(buf[16], 0x44);

  // GetAlignmentSize does the same sum without a buffer (0, 1, 8, 10, 24), so a message can be
  // sized before it is written. The widths must come in the order of the fields, or the gaps
  // differ.
  int32_t size = 0;
  for (int width : {1, 4, 2, 8}) NetMsgUtil::GetAlignmentSize(width, size);
  EXPECT_EQ(size, 24);

  offset = 0;
  EXPECT_EQ(NetMsgUtil::BytesToValue<uint8_t>(buf, offset, false), 0x11);
  EXPECT_EQ(NetMsgUtil::BytesToValue<int32_t>(buf, offset, false), 0x22);
  EXPECT_EQ(NetMsgUtil::BytesToValue<int16_t>(buf, offset, false), 0x33);
  EXPECT_EQ(NetMsgUtil::BytesToValue<int64_t>(buf, offset, false), 0x44);
  EXPECT_EQ(offset, 24);
}

TEST(NetMsgUtilTest, AlignmentSizeOfWideAndInvalidWidths) {
  struct Case {
    int width;
    int32_t from;
    int32_t expected;
  };
  // Alignment is capped at 8: width 16 from 8 ends at 24, where aligning to 16 would give 32. A
  // width that is not a power of two still rounds to its own multiple, so 3 from 1 starts at 3 and
  // ends at 6.
  for (Case c : {Case{16, 0, 16}, Case{16, 8, 24}, Case{16, 3, 24}, Case{3, 1, 6}, Case{1, 7, 8}}) {
    int32_t size = c.from;
    NetMsgUtil::GetAlignmentSize(c.width, size);
    EXPECT_EQ(size, c.expected) << "width " << c.width << " from " << c.from;
  }
  int32_t size = 0;
  ExpectOutOfRange([&] { NetMsgUtil::GetAlignmentSize(0, size); }, "filedSize");
  ExpectOutOfRange([&] { NetMsgUtil::GetAlignmentSize(-4, size); }, "filedSize");
  size = -1;
  ExpectOutOfRange([&] { NetMsgUtil::GetAlignmentSize(4, size); }, "size");
  // 2147483645 rounded up to a multiple of 4 is 2147483648, one past the int32_t range. The call
  // must throw rather than wrap, and leave the size as it was.
  size = INT32_MAX - 2;
  ExpectOutOfRange([&] { NetMsgUtil::GetAlignmentSize(4, size); }, "size");
  EXPECT_EQ(size, INT32_MAX - 2);
}

// Each type's bytes in both orders, and the value read back from them.
template <class T>
void CheckByteOrder(T value, const Bytes& little) {
  SCOPED_TRACE(testing::PrintToString(little));
  Bytes big(little.rbegin(), little.rend());
  for (bool bigEndian : {false, true}) {
    // Exactly as long as the value, so a field that took more room than its bytes would throw.
    Bytes buf(little.size());
    int32_t offset = 0;
    NetMsgUtil::ValueToBytes<T>(value, buf, offset, bigEndian);
    EXPECT_EQ(buf, bigEndian ? big : little);
    EXPECT_EQ(offset, int32_t(little.size()));
    offset = 0;
    EXPECT_EQ(NetMsgUtil::BytesToValue<T>(buf, offset, bigEndian), value);
    EXPECT_EQ(offset, int32_t(little.size()));
  }
}

TEST(NetMsgUtilTest, ByteOrdersOfEveryType) {
  CheckByteOrder<uint8_t>(0xFE, {0xFE});
  CheckByteOrder<int8_t>(-2, {0xFE});
  CheckByteOrder<bool>(true, {0x01});
  CheckByteOrder<bool>(false, {0x00});
  CheckByteOrder<uint16_t>(0x0102, {0x02, 0x01});
  CheckByteOrder<int16_t>(-2, {0xFE, 0xFF});
  // The character is U+4E2D, so its low byte 0x2D comes first in little-endian order.
  CheckByteOrder<char16_t>(u'中', {0x2D, 0x4E});
  CheckByteOrder<int32_t>(1, {0x01, 0x00, 0x00, 0x00});
  CheckByteOrder<uint32_t>(0xA1B2C3D4u, {0xD4, 0xC3, 0xB2, 0xA1});
  CheckByteOrder<float>(1.0f, {0x00, 0x00, 0x80, 0x3F});
  CheckByteOrder<int64_t>(-2, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CheckByteOrder<uint64_t>(0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1});
  // -2.5 is -1.25 * 2, which is 0xC004000000000000 as a 64-bit IEEE double; only its top two bytes
  // are not zero.
  CheckByteOrder<double>(-2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0});
}

// The reader must compare with zero and not copy the byte into a bool, since a bool holding a bit
// pattern such as 0x02 is undefined behaviour in C++.
TEST(NetMsgUtilTest, AnyNonZeroByteReadsAsTrue) {
  Bytes buf{0x02, 0x00, 0xFF};
  int32_t offset = 0;
  EXPECT_TRUE(NetMsgUtil::BytesToValue<bool>(buf, offset, false));
  EXPECT_FALSE(NetMsgUtil::BytesToValue<bool>(buf, offset, false));
  EXPECT_TRUE(NetMsgUtil::BytesToValue<bool>(buf, offset, true));
}

TEST(NetMsgUtilTest, AlignmentGapIsNeitherWrittenNorRead) {
  Bytes buf = Filled(8);
  int32_t offset = 1;
  NetMsgUtil::ValueToBytes<int32_t>(7, buf, offset, false);
  // The int starts at 4, so bytes 1 to 3 are the gap and keep their old contents. A sender that
  // reuses a buffer therefore sends stale gap bytes unless it clears them first.
  EXPECT_EQ(buf, (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 7, 0, 0, 0}));
  EXPECT_EQ(offset, 8);
  offset = 1;
  EXPECT_EQ(NetMsgUtil::BytesToValue<int32_t>(buf, offset, false), 7);
  EXPECT_EQ(offset, 8);
}

TEST(NetMsgUtilTest, BigEndianReadLeavesTheBufferUnchanged) {
  const Bytes original{0x00, 0x00, 0x00, 0x01};
  Bytes buf = original;
  // The second pass is the point: had the first reversed the bytes in place, this one would read 1
  // << 24.
  for (int pass = 0; pass < 2; ++pass) {
    int32_t offset = 0;
    EXPECT_EQ(NetMsgUtil::BytesToValue<int32_t>(buf, offset, true), 1);
    EXPECT_EQ(buf, original);
  }
  // The overloads without an offset start at byte 0. The same four bytes give 1 in big-endian
  // order and 0x01000000 in little-endian order.
  EXPECT_EQ(NetMsgUtil::BytesToValue<int32_t>(buf, true), 1);
  EXPECT_EQ(NetMsgUtil::BytesToValue<int32_t>(buf, false), 1 << 24);
  EXPECT_EQ(NetMsgUtil::BytesToValueArr<int16_t>(buf, 2, true), (std::vector<int16_t>{0, 1}));
  EXPECT_EQ(buf, original);
}

TEST(NetMsgUtilTest, SingleFieldPastTheEndFailsAndKeepsTheOffset) {
  Bytes buf = Filled(4);
  int32_t offset = 1;
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValue<int32_t>(buf, offset, false); }, "offset", kReadLimits);
  // Alignment would move the offset from 1 to 4, but on failure the caller gets back its own value
  // and not the aligned one.
  EXPECT_EQ(offset, 1);
  ExpectOutOfRange([&] { NetMsgUtil::ValueToBytes<int32_t>(5, buf, offset, false); }, "buffer", kStandard);
  EXPECT_EQ(offset, 1);
  offset = 0;
  ExpectOutOfRange([&] { NetMsgUtil::ValueToBytes<int64_t>(5, buf, offset, false); }, "buffer", kStandard);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(buf, Filled(4));
}

TEST(NetMsgUtilTest, ArrayWriteTakesExactlyTheCount) {
  struct Case {
    std::vector<int32_t> arr;
    Bytes expected;  // from offset 4 on
  };
  // The count fixes the size on the wire, whatever the length of the source: longer input is cut
  // and shorter input is filled up with zeros, so a reader needs no length field.
  const std::vector<Case> cases{
      {{}, Bytes(12, 0)},                                   // null: three zero ints
      {{1, 2, 3, 4, 5}, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},  // cut after the count
      {{9}, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},             // padded to the count
  };
  for (const Case& c : cases) {
    Bytes buf = Filled(16);
    int32_t offset = 1;
    NetMsgUtil::ValueArrToBytes<int32_t>(c.arr, buf, 3, offset, false);
    // 1 is aligned to 4, and three ints of 4 bytes end at 16.
    EXPECT_EQ(offset, 16);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), Filled(4));
    EXPECT_EQ(Bytes(buf.begin() + 4, buf.end()), c.expected);
  }
}

TEST(NetMsgUtilTest, ArraysRoundTripInBothOrders) {
  const std::vector<uint16_t> values{1, 0x0203, 0xFFFF, 7, 0x8000};
  for (bool bigEndian : {false, true}) {
    Bytes buf(12);
    int32_t offset = 1;
    NetMsgUtil::ValueArrToBytes<uint16_t>(values, buf, 5, offset, bigEndian);
    EXPECT_EQ(offset, 12);
    // The first element takes bytes 2 and 3, so byte 4 opens the second one, 0x0203.
    EXPECT_EQ(buf[4], bigEndian ? 0x02 : 0x03);
    offset = 1;
    EXPECT_EQ(NetMsgUtil::BytesToValueArr<uint16_t>(buf, 5, offset, bigEndian), values);
    EXPECT_EQ(offset, 12);
    // One element more than the count, with a marker value, to show that reading into a span stops
    // at the count.
    std::vector<uint16_t> target(6, 0x5555);
    offset = 1;
    NetMsgUtil::BytesToValueArr<uint16_t>(buf, std::span<uint16_t>(target), 5, offset, bigEndian);
    EXPECT_EQ(std::vector<uint16_t>(target.begin(), target.begin() + 5), values);
    EXPECT_EQ(target[5], 0x5555);
  }
  // A plain array, because std::vector<bool> packs its elements and cannot be viewed as a span of
  // bool.
  const bool flags[] = {true, false, true};
  Bytes buf(3);
  int32_t offset = 0;
  NetMsgUtil::ValueArrToBytes<bool>(flags, buf, 3, offset, false);
  EXPECT_EQ(buf, (Bytes{1, 0, 1}));
  buf[1] = 9;
  EXPECT_EQ(NetMsgUtil::BytesToValueArr<bool>(buf, 3, false), (std::vector<bool>{true, true, true}));
}

// Each call wants 8 bytes (2 ints, or 2 * 2 shorts) and finds 6 behind offset 4. The total is
// compared before the first element, so no part of the array is moved.
TEST(NetMsgUtilTest, ArrayCheckedUpFrontTouchesNothing) {
  Bytes buf = Filled(10);
  int32_t offset = 4;
  const std::vector<int32_t> values{1, 2};
  ExpectOutOfRange([&] { NetMsgUtil::ValueArrToBytes<int32_t>(values, buf, 2, offset, false); }, "buffer",
                   kStandard);
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValueArr<int32_t>(buf, 2, offset, false); }, "buffer", kStandard);
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValue2DArr<int16_t>(buf, 2, 2, offset, false); }, "buffer", kStandard);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(buf, Filled(10));
}

// The up-front check counts element bytes but not the alignment gap, so this case gets past it and
// is stopped by the check on the second element.
TEST(NetMsgUtilTest, ArrayWhoseGapPushesTheLastElementOutFailsPartway) {
  // 8 bytes wanted from offset 2 and 8 left, but the first int starts at 4.
  Bytes buf = Filled(10);
  buf[4] = 3;
  buf[5] = buf[6] = buf[7] = 0;
  std::vector<int32_t> target(2, -1);
  int32_t offset = 2;
  ExpectOutOfRange(
      [&] { NetMsgUtil::BytesToValueArr<int32_t>(buf, std::span<int32_t>(target), 2, offset, false); }, "offset",
      kReadLimits);
  // The first element has already been stored and the offset stands behind it, at 8. Unlike a
  // single number, an array that fails here is not undone, so a caller must restore the offset
  // itself before it tries again.
  EXPECT_EQ(target, (std::vector<int32_t>{3, -1}));
  EXPECT_EQ(offset, 8);
  // The overload that returns a vector moves the offset in the same way, although the caller gets
  // no elements from it.
  offset = 2;
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValueArr<int32_t>(buf, 2, offset, false); }, "offset", kReadLimits);
  EXPECT_EQ(offset, 8);

  Bytes out = Filled(10);
  offset = 2;
  const std::vector<int32_t> values{5, 6};
  ExpectOutOfRange([&] { NetMsgUtil::ValueArrToBytes<int32_t>(values, out, 2, offset, false); }, "buffer", kStandard);
  EXPECT_EQ(out, (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 5, 0, 0, 0, 0xAA, 0xAA}));
  EXPECT_EQ(offset, 8);
}

TEST(NetMsgUtilTest, TargetSpanMustHoldTheCount) {
  Bytes buf(16);
  std::vector<int32_t> four(4), three(3);
  int32_t offset = 0;
  NetMsgUtil::BytesToValueArr<int32_t>(buf, std::span<int32_t>(four), 4, offset, false);
  EXPECT_EQ(offset, 16);
  offset = 0;
  // The target's size is checked against the count before the offset moves; without that, the
  // fourth int would be written past the end of the span.
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValueArr<int32_t>(buf, std::span<int32_t>(three), 4, offset, false); },
                   "target", kStandard);
  EXPECT_EQ(offset, 0);
}

TEST(NetMsgUtilTest, GridReadsRowByRow) {
  for (bool bigEndian : {false, true}) {
    Bytes buf(14);
    int32_t offset = 1;
    // Six plain shorts one after another: the grid has no header and no padding between rows. The
    // offset goes from 1 to 2 and then 12 bytes on to 14.
    for (int16_t v = 0; v < 6; ++v) NetMsgUtil::ValueToBytes<int16_t>(int16_t(v * 11), buf, offset, bigEndian);
    offset = 1;
    auto grid = NetMsgUtil::BytesToValue2DArr<int16_t>(buf, 2, 3, offset, bigEndian);
    EXPECT_EQ(offset, 14);
    ASSERT_EQ(grid.rows, 2);
    ASSERT_EQ(grid.cols, 3);
    for (size_t r = 0; r < 2; ++r) {
      // Row 1, column 2 is element 1 * 3 + 2 = 5, so it holds 55.
      for (size_t c = 0; c < 3; ++c) EXPECT_EQ(grid.at(r, c), int16_t((r * 3 + c) * 11));
    }
  }
}

TEST(NetMsgUtilTest, TextWindows) {
  // len is the window's size in bytes, but the text is first cut to len UTF-16 code units and only
  // then encoded as UTF-8. Both limits matter: "abcd中" with 4 loses its last character in the cut
  // and then fits exactly. A malformed byte turns into U+FFFD, which takes three bytes.
  struct Case {
    std::string text;
    int32_t len;
    Bytes window;
    std::string readBack;
  };
  const std::vector<Case> cases{
      {"abc", 5, {0x61, 0x62, 0x63, 0, 0}, "abc"},
      {"abcdef", 4, {0x61, 0x62, 0x63, 0x64}, "abcd"},
      {"你好", 8, {0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD, 0, 0}, "你好"},
      {"你好", 6, {0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD}, "你好"},
      {"abcd中", 4, {0x61, 0x62, 0x63, 0x64}, "abcd"},  // four code units kept
      {"a\xFF", 5, {0x61, 0xEF, 0xBF, 0xBD, 0}, "a\xEF\xBF\xBD"},
      {"", 3, {0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // One guard byte on each side of the window, which also makes the text start at an odd offset.
    Bytes buf = Filled(size_t(c.len) + 2);
    int32_t offset = 1;
    NetMsgUtil::StringToBytes(c.text, buf, c.len, offset);
    EXPECT_EQ(offset, 1 + c.len);
    EXPECT_EQ(Bytes(buf.begin() + 1, buf.end() - 1), c.window);
    EXPECT_EQ(buf.front(), 0xAA);
    EXPECT_EQ(buf.back(), 0xAA);
    offset = 1;
    EXPECT_EQ(NetMsgUtil::BytesToString(buf, c.len, offset), c.readBack);
    EXPECT_EQ(offset, 1 + c.len);
  }
}

TEST(NetMsgUtilTest, EmptyOrNullTextClearsAReusedWindow) {
  Bytes buf(6);
  int32_t offset = 0;
  // Leaves old text in the buffer; an empty write that merely moved the offset would send it out
  // again.
  NetMsgUtil::StringToBytes("secret", buf, 6, offset);
  for (std::string_view empty : {std::string_view(""), std::string_view()}) {
    offset = 0;
    NetMsgUtil::StringToBytes(empty, buf, 6, offset);
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(buf, Bytes(6, 0));
  }
}

TEST(NetMsgUtilTest, TextTooLongInBytesForItsWindowFailsUntouched) {
  // The cut counts code units and the window counts bytes, so text can survive the cut and still
  // be too long. "ab中" is 3 units but 5 bytes for 4. "a😀" cut to 2 units keeps half of a surrogate
  // pair, which becomes U+FFFD: 1 + 3 = 4 bytes for 2. Such text is refused and not shortened
  // further.
  struct Case {
    std::string text;
    int32_t len;
  };
  // Two two-byte characters in 2 bytes; Chinese text longer in bytes than in code units; a
  // supplementary character cut in half.
  for (const Case& c : {Case{"éé", 2}, Case{"你好", 5}, Case{"ab中", 4}, Case{"a😀", 2}, Case{"😀😀", 3}}) {
    SCOPED_TRACE(c.text);
    Bytes buf = Filled(8);
    int32_t offset = 1;
    EXPECT_THROW(NetMsgUtil::StringToBytes(c.text, buf, c.len, offset), std::invalid_argument);
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(buf, Filled(8));
  }
}

// Message text can be private and what() tends to end up in logs, so the error may give the length
// asked for but not the contents.
TEST(NetMsgUtilTest, TooSmallTextErrorNamesTheLengthNotTheText) {
  Bytes buf(8);
  int32_t offset = 0;
  try {
    NetMsgUtil::StringToBytes("hunter2", buf, 16, offset);
    FAIL() << "no error";
  } catch (const NetMsgUtil::ArgumentOutOfRange& e) {
    EXPECT_EQ(e.ParamName(), "buffer");
    EXPECT_EQ(e.Message(), "Input buffer is too small for the length required. (length 16)");
    EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos);
  }
  ExpectOutOfRange([&] { NetMsgUtil::BytesToString(buf, 9, offset); }, "buffer",
                   "The provided buffer is too small for the requested size.");
  EXPECT_EQ(offset, 0);
}

TEST(NetMsgUtilTest, TextReadStopsAtTheFirstZeroAndReplacesMalformedBytes) {
  struct Case {
    Bytes window;
    std::string text;
  };
  // A sequence that starts well and breaks off gives one U+FFFD for the part read, and the byte
  // that broke it is decoded afresh, hence the A. An encoded surrogate is invalid from its second
  // byte on, so its three bytes give one replacement each.
  const std::vector<Case> cases{
      {{0, 0x61, 0x62}, ""},
      {{0x61, 0, 0x62}, "a"},
      {{0x61, 0xFF, 0x62}, "a\xEF\xBF\xBD" "b"},
      {{0xE4, 0xBD, 0x41}, "\xEF\xBF\xBD" "A"},                 // cut three-byte sequence: one U+FFFD
      {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {{0xF0, 0x9F, 0x98, 0x80}, "😀"},
      {{0xEF, 0xBF, 0xBD}, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    int32_t offset = 0;
    EXPECT_EQ(NetMsgUtil::BytesToString(c.window, int32_t(c.window.size()), offset), c.text);
    // The offset passes the whole window even when the text ends at its first byte; otherwise the
    // next field would be read from the padding.
    EXPECT_EQ(offset, int32_t(c.window.size()));
  }
}

TEST(NetMsgUtilTest, TextsAreNeverAligned) {
  // The window runs from 1 to 4 without a gap in front. The int then finds 4 already aligned and
  // follows directly.
  Bytes buf(8);
  int32_t offset = 1;
  NetMsgUtil::StringToBytes("xy", buf, 3, offset);
  EXPECT_EQ(offset, 4);
  NetMsgUtil::ValueToBytes<int32_t>(0x01020304, buf, offset, false);
  EXPECT_EQ(buf, (Bytes{0, 'x', 'y', 0, 4, 3, 2, 1}));
}

TEST(NetMsgUtilTest, HostileOffsetsAndCountsAreRefusedBeforeAnyAccess) {
  // One call under test, wrapped so that every operation can be run against every case below.
  struct Op {
    const char* name;
    std::function<void(Bytes&, int32_t&, int32_t)> run;  // buffer, offset, count
    // False for the single-number calls, which ignore the count. The cases where only the count is
    // bad would succeed for them and are skipped.
    bool counted = true;
  };
  const std::vector<Op> ops{
      {"write value", [](Bytes& b, int32_t& o, int32_t) { NetMsgUtil::ValueToBytes<int32_t>(1, b, o, false); }, false},
      {"read value", [](Bytes& b, int32_t& o, int32_t) { NetMsgUtil::BytesToValue<int64_t>(b, o, true); }, false},
      {"write array",
       [](Bytes& b, int32_t& o, int32_t n) { NetMsgUtil::ValueArrToBytes<int32_t>({}, b, n, o, false); }},
      {"read array", [](Bytes& b, int32_t& o, int32_t n) { NetMsgUtil::BytesToValueArr<double>(b, n, o, false); }},
      {"read into span",
       [](Bytes& b, int32_t& o, int32_t n) {
         std::vector<int16_t> t(4);
         NetMsgUtil::BytesToValueArr<int16_t>(b, std::span<int16_t>(t), n, o, false);
       }},
      {"read grid", [](Bytes& b, int32_t& o, int32_t n) { NetMsgUtil::BytesToValue2DArr<int8_t>(b, n, n, o, false); }},
      {"read grid, wide rows",
       [](Bytes& b, int32_t& o, int32_t n) { NetMsgUtil::BytesToValue2DArr<uint64_t>(b, 2, n, o, false); }},
      {"write text", [](Bytes& b, int32_t& o, int32_t n) { NetMsgUtil::StringToBytes("abc", b, n, o); }},
      {"read text", [](Bytes& b, int32_t& o, int32_t n) { NetMsgUtil::BytesToString(b, n, o); }},
  };
  struct Case {
    int32_t offset;
    int32_t count;
    bool countOnly = false;  // the offset alone is fine
  };
  // Several cases are chosen to slip through careless arithmetic. As a grid, -1 by -1 has a
  // harmless product of 1, and 65536 by 65536 is 2^32, which is 0 in 32 bits; 2^30 ints also come
  // to 2^32 bytes. Signs must therefore be checked one by one and sizes worked out in a wider
  // type. Offset 17 fails even with count 0, as it lies outside the 16 bytes.
  const std::vector<Case> cases{
      {-1, 1},           {INT32_MIN, 1},          {INT32_MAX, 1},          {INT32_MAX - 3, 1},
      {17, 0},           {INT32_MAX, 0},          {1 << 30, 1 << 30},      {0, -1, true},
      {0, INT32_MIN, true}, {0, INT32_MAX, true}, {8, INT32_MAX, true},    {4, 1 << 16, true}};
  for (const Op& op : ops) {
    for (const Case& c : cases) {
      if (c.countOnly && !op.counted) continue;
      SCOPED_TRACE(testing::Message() << op.name << " offset " << c.offset << " count " << c.count);
      Bytes buf = Filled(16);
      int32_t offset = c.offset;
      EXPECT_THROW(op.run(buf, offset, c.count), NetMsgUtil::ArgumentOutOfRange);
      EXPECT_EQ(offset, c.offset);
      EXPECT_EQ(buf, Filled(16));
    }
  }
}

// With no columns there are no elements, so the huge row count is merely recorded. The offset
// stays at 2, since it is only aligned when an element is read.
TEST(NetMsgUtilTest, GridWithNoColumnsAllocatesNothing) {
  Bytes buf(4);
  int32_t offset = 2;
  auto grid = NetMsgUtil::BytesToValue2DArr<int32_t>(buf, INT32_MAX, 0, offset, false);
  EXPECT_EQ(grid.rows, INT32_MAX);
  EXPECT_TRUE(grid.values.empty());
  EXPECT_EQ(offset, 2);
  // -1 * 0 is 0, which fits any buffer, so a negative row count needs a check of its own.
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValue2DArr<int32_t>(buf, -1, 0, offset, false); }, "row");
}

// A buffer longer than the largest offset: fields ending past it are refused, since the running
// offset could not stand behind them. The pages are never touched; any access would fault.
TEST(NetMsgUtilTest, FieldsEndingPastTheLargestOffsetAreRefused) {
  // 4096 bytes more than 2^31, so the fields below lie inside the buffer and only the int32_t
  // offset is too small for them.
  const size_t size = size_t(INT32_MAX) + 4097;
  // PROT_NONE with MAP_NORESERVE takes up address space but no memory, so a span of over 2 GiB
  // costs next to nothing.
  void* pages = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  std::span<uint8_t> buf(static_cast<uint8_t*>(pages), size);
  int32_t offset = INT32_MAX - 3;  // 2^31 - 4: an int would end at 2^31
  // The error names "offset" and not "buffer", because the bytes are there. The offset is a
  // multiple of 4 already, so alignment plays no part.
  ExpectOutOfRange([&] { NetMsgUtil::ValueToBytes<int32_t>(1, buf, offset, false); }, "offset");
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValue<int32_t>(buf, offset, false); }, "offset");
  ExpectOutOfRange([&] { NetMsgUtil::BytesToValueArr<int32_t>(buf, 1, offset, false); }, "offset");
  ExpectOutOfRange([&] { NetMsgUtil::StringToBytes("abc", buf, 4, offset); }, "offset");
  ExpectOutOfRange([&] { NetMsgUtil::BytesToString(buf, 4, offset); }, "offset");
  EXPECT_EQ(offset, INT32_MAX - 3);
  munmap(pages, size);
}
