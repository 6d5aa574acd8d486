#include "engine/io/BinaryReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A reader started part way keeps the offsets of the whole span, in its position and its errors.
TEST(BinaryReaderTest, StartsAtAPositionWithTheOffsetsOfTheWholeSpan) {
  const std::vector<uint8_t> bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 4};
  engine::BinaryReader reader(bytes, 4);
  EXPECT_EQ(reader.ReadInt32(), 2);
  EXPECT_EQ(reader.position(), 8u);
  EXPECT_EQ(reader.remaining(), 2u);
  try {
    reader.ReadInt32();
    FAIL() << "read past the end";
  } catch (const engine::BinaryReadError& e) {
    EXPECT_STREQ(e.what(), "unexpected end of data: 4 bytes needed at offset 8, 2 left");
  }
  EXPECT_EQ(reader.ReadByte(), 3);
  engine::BinaryReader past(bytes, 99);
  EXPECT_EQ(past.remaining(), 0u);
  EXPECT_THROW(past.ReadByte(), engine::BinaryReadError);
}

}  // namespace
