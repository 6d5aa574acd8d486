/*
 * Checks a pool that keeps byte arrays in buckets by length. Asking for a length creates its
 * bucket, and a released array is kept only if its bucket exists. Arrays come back oldest first
 * with their old bytes, so only newly made ones are zero-filled. Temporary arrays stay with the
 * pool, are lent as spans and return to the same buckets through ReleaseAllTemp.
 */
#include "Scripts/Oltrave/Base/ClassObjectPoolForByteArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/LogCapture.h"

using Vantor::ClassObjectPoolForByteArray;
using Bytes = std::vector<uint8_t>;

TEST(ClassObjectPoolForByteArrayTest, NewMakesZeroFilledArraysOfTheLength) {
  ClassObjectPoolForByteArray pool;
  EXPECT_EQ(pool.New(5), Bytes(5, 0));
  EXPECT_EQ(pool.New(0), Bytes());
}

TEST(ClassObjectPoolForByteArrayTest, ArrayOfALengthNeverAskedForIsDropped) {
  ClassObjectPoolForByteArray pool;
  // No one has asked for length 7 yet, so the array is dropped and the next New gives zeros
  // instead of 0xAB.
  pool.Release(Bytes(7, 0xAB));
  EXPECT_EQ(pool.New(7), Bytes(7, 0));
}

TEST(ClassObjectPoolForByteArrayTest, ReleasedArrayComesBackWithItsBytes) {
  ClassObjectPoolForByteArray pool;
  Bytes a = pool.New(7);
  Bytes b = pool.New(7);
  a.assign(7, 0x11);
  b.assign(7, 0x22);
  // Moving a vector keeps its storage, so equal addresses prove that the same array came back.
  const uint8_t* first = a.data();
  const uint8_t* second = b.data();
  pool.Release(std::move(a));
  pool.Release(std::move(b));
  pool.Release(Bytes(6, 0x33));  // no bucket for 6

  Bytes x = pool.New(7);
  Bytes y = pool.New(7);
  EXPECT_EQ(x.data(), first);
  EXPECT_EQ(x, Bytes(7, 0x11));
  EXPECT_EQ(y.data(), second);
  EXPECT_EQ(y, Bytes(7, 0x22));
  EXPECT_EQ(pool.New(7), Bytes(7, 0));
}

TEST(ClassObjectPoolForByteArrayTest, TemporaryArraysGoBackTogether) {
  ClassObjectPoolForByteArray pool;
  std::span<uint8_t> t1 = pool.GetTempByteArray(4);
  std::span<uint8_t> t2 = pool.GetTempByteArray(4);
  ASSERT_EQ(t1.size(), 4u);
  ASSERT_NE(t1.data(), t2.data());
  t1[0] = 1;
  t2[0] = 2;
  pool.ReleaseAllTemp();
  // A second entry for the same arrays would let z share storage with x or y below.
  pool.ReleaseAllTemp();  // finds nothing lent any more

  Bytes x = pool.New(4);
  Bytes y = pool.New(4);
  Bytes z = pool.New(4);
  EXPECT_EQ(x.data(), t1.data());
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(y.data(), t2.data());
  EXPECT_EQ(y[0], 2);
  EXPECT_NE(z.data(), x.data());
  EXPECT_NE(z.data(), y.data());
  EXPECT_EQ(z, Bytes(4, 0));
}

TEST(ClassObjectPoolForByteArrayTest, NegativeLengthIsLoggedAndGivesNothing) {
  testing_support::LogCapture log;
  ClassObjectPoolForByteArray pool;
  // The sign must be checked before the length becomes a size, where -3 would turn into a huge
  // number.
  EXPECT_TRUE(pool.New(-3).empty());
  EXPECT_TRUE(pool.GetTempByteArray(-1).empty());
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "ClassObjectPoolForByteArray.New: negative length -3"));
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "ClassObjectPoolForByteArray.GetTempByteArray: negative length -1"));
}
