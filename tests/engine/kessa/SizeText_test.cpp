// The byte-size text: exact decimal figures written as short as they are, rounded ones with all
// their decimals, halves to even, and the unit chosen before rounding.
#include "engine/kessa/SizeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using kessa::SizeText;

struct Case {
  uint64_t bytes;
  int digits;
  const char* text;
};

TEST(SizeTextTest, FormatsByTheLargestUnitWithExactRounding) {
  const Case cases[] = {
      {0, 2, "0B"},
      {1000, 2, "1000B"},
      {1023, 2, "1023B"},
      {1024, 2, "1KB"},
      {1536, 2, "1.5KB"},
      {1000000, 2, "976.56KB"},
      {1153434, 2, "1.10MB"},
      {1152, 2, "1.12KB"},     // 1.125: the half goes down to the even 2
      {1408, 2, "1.38KB"},     // 1.375: the half goes up to the even 8
      {1664, 2, "1.62KB"},     // 1.625
      {1920, 2, "1.88KB"},     // 1.875
      {1048575, 2, "1024.00KB"},  // the unit is chosen before rounding
      {1048576, 2, "1MB"},
      {uint64_t{1} << 30, 2, "1GB"},
      {uint64_t{1} << 40, 2, "1TB"},
      {uint64_t{1} << 50, 2, "1PB"},
      {uint64_t{1} << 60, 2, "1024PB"},  // no unit above PB
      {std::numeric_limits<uint64_t>::max(), 2, "16384.00PB"},
      {1536, 0, "2KB"},  // 1.5 to the even 2
      {2560, 0, "2KB"},  // 2.5 to the even 2
      {1153434, 4, "1.1000MB"},
      {1025, 10, "1.0009765625KB"},  // exact in ten decimals: written whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeText::FormatUnsigned(c.bytes, c.digits), c.text) << c.bytes << " bytes, " << c.digits << " digits";
  }
}

TEST(SizeTextTest, SignedCountsAndOutOfRangeDigits) {
  EXPECT_EQ(SizeText::Format(int64_t{1536}), "1.5KB");
  EXPECT_EQ(SizeText::Format(int64_t{-1536}), "-1.5KB");
  EXPECT_EQ(SizeText::Format(std::numeric_limits<int64_t>::min()), "-8192PB");
  EXPECT_EQ(SizeText::Format(int64_t{1153434}, -3), "1MB");                      // clamped to 0 digits
  EXPECT_EQ(SizeText::FormatUnsigned(1153434, 99), SizeText::FormatUnsigned(1153434, SizeText::kMaxDigits));
}

}  // namespace
