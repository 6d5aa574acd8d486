// Range headers resolved against a file size, and Content-Range values parsed, including every
// malformed form a hostile or broken peer might send.
#include "engine/net/ByteRange.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using engine::net::ByteRange;
using Kind = engine::net::ResolvedRange::Kind;

// One header with the file size it is resolved against and the outcome. The first and last bytes
// are compared for partial ranges alone; in the other cases they are just zeros.
struct ResolveCase {
  const char* header;
  uint64_t size;
  Kind kind;
  uint64_t first;
  uint64_t last;
};

// The header as a test name: its letters and digits, the rest as "_", after the case's place.
std::string ResolveCaseName(size_t index, const char* header) {
  // The place keeps names apart when two headers turn into the same letters, as test names must be
  // unique. The cast is needed because isalnum is undefined for negative characters.
  std::string name = "Case" + std::to_string(index) + "_";
  for (const char* c = header; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

class ByteRangeResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ByteRangeResolveTest, Resolves) {
  const auto& c = GetParam();
  auto resolved = ByteRange::Resolve(c.header, c.size);
  EXPECT_EQ(resolved.kind, c.kind) << c.header;
  if (c.kind != Kind::Partial) return;
  EXPECT_EQ(resolved.range.first, c.first) << c.header;
  EXPECT_EQ(resolved.range.last, c.last) << c.header;
}

// Both ends of a range count, so a file of 100 bytes ends at 99. An end past that is cut back,
// 90-500 to 90-99, and "-30" means the last 30 bytes, 100 - 30 = 70 to 99. A start at or past the
// size, or a suffix of zero, is unsatisfiable. Malformed headers, other units, several ranges and
// numbers too large for 64 bits are treated as if no range was asked for, which gives the whole
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteRangeResolveTest,
    ::testing::Values(ResolveCase{"bytes=0-9", 100, Kind::Partial, 0, 9},
                      ResolveCase{"bytes=10-", 100, Kind::Partial, 10, 99},
                      ResolveCase{"bytes=90-500", 100, Kind::Partial, 90, 99},
                      ResolveCase{"bytes=-30", 100, Kind::Partial, 70, 99},
                      ResolveCase{"bytes=-300", 100, Kind::Partial, 0, 99},
                      ResolveCase{"Bytes= 5 - 6 ", 100, Kind::Partial, 5, 6},
                      ResolveCase{"bytes=99-", 100, Kind::Partial, 99, 99},
                      ResolveCase{"bytes=100-", 100, Kind::Unsatisfiable, 0, 0},
                      ResolveCase{"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
                      ResolveCase{"bytes=-0", 100, Kind::Unsatisfiable, 0, 0},
                      ResolveCase{"", 100, Kind::Whole, 0, 0},
                      ResolveCase{"items=0-9", 100, Kind::Whole, 0, 0},
                      ResolveCase{"bytes=0-9,20-29", 100, Kind::Whole, 0, 0},
                      ResolveCase{"bytes=9-0", 100, Kind::Whole, 0, 0},
                      ResolveCase{"bytes=a-9", 100, Kind::Whole, 0, 0},
                      ResolveCase{"bytes=-", 100, Kind::Whole, 0, 0},
                      ResolveCase{"bytes=+1-2", 100, Kind::Whole, 0, 0},
                      ResolveCase{"bytes=99999999999999999999999-", 100, Kind::Whole, 0, 0}),
    [](const auto& info) { return ResolveCaseName(info.index, info.param.header); });

TEST(ByteRangeTest, ContentRangeRoundTrips) {
  ByteRange range{100, 199};
  // Both ends are included: 199 - 100 + 1 = 100.
  EXPECT_EQ(range.Length(), 100u);
  EXPECT_EQ(range.ContentRange(1000), "bytes 100-199/1000");
  auto parsed = ByteRange::ParseContentRange(range.ContentRange(1000));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->range.first, 100u);
  EXPECT_EQ(parsed->range.last, 199u);
  EXPECT_EQ(parsed->total, 1000);
}

TEST(ByteRangeTest, ContentRangeWithUnknownTotal) {
  auto parsed = ByteRange::ParseContentRange("bytes 0-4/*");
  ASSERT_TRUE(parsed);
  // An unknown total is given as -1, so callers must check for it before they use the total as a
  // size.
  EXPECT_EQ(parsed->total, -1);
}

TEST(ByteRangeTest, MalformedContentRangesAreRejected) {
  // Besides missing parts, this covers a range that runs backwards and one that passes its total:
  // with 9 bytes the last is 8, so 0-9 cannot be right. The form with a star for the range is
  // refused here too, since ParseUnsatisfiedSize reads that one.
  for (const char* value : {"", "bytes", "bytes 5-4/10", "bytes 0-9/9", "bytes 0-9", "bytes -9/10",
                            "items 0-9/10", "bytes 0-9/x", "bytes */10"}) {
    EXPECT_FALSE(ByteRange::ParseContentRange(value)) << value;
  }
}

TEST(ByteRangeTest, UnsatisfiedSize) {
  EXPECT_EQ(ByteRange::ParseUnsatisfiedSize("bytes */1234"), 1234u);
  // Accepts just the star form with a number after the slash; a real range or a missing size gives
  // no value.
  EXPECT_FALSE(ByteRange::ParseUnsatisfiedSize("bytes 0-1/1234"));
  EXPECT_FALSE(ByteRange::ParseUnsatisfiedSize("bytes */"));
}

}  // namespace
