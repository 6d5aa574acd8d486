/*
 * Samples the noise and random functions over many points and checks bounds, spread and
 * repeatability rather than a table of expected values. The noise is walked along a slanted line,
 * then probed at NaN, infinite and very large coordinates. The random draws are judged by their
 * extremes and by how many fall below zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/math/Noise.h"
#include "engine/math/Random.h"

using namespace engine;

namespace {

TEST(NoiseTest, StaysInZeroToOneAndIsSmoothAndRepeatable) {
  float low = 1, high = 0;
  for (int i = 0; i < 4000; ++i) {
    // x runs from -500 to about 980, so negative coordinates and the crossing of zero are covered
    // too.
    const float x = -500.0f + static_cast<float>(i) * 0.37f, y = static_cast<float>(i) * 0.11f;
    const float v = Noise::Perlin(x, y);
    low = std::min(low, v);
    high = std::max(high, v);
    EXPECT_EQ(v, Noise::Perlin(x, y));
    EXPECT_LT(std::fabs(Noise::Perlin(x + 0.001f, y) - v), 0.01f) << x << "," << y;
  }
  EXPECT_GE(low, 0.0f);
  EXPECT_LE(high, 1.0f);
  EXPECT_LT(low, 0.3f);  // it really varies
  EXPECT_GT(high, 0.7f);
  EXPECT_FLOAT_EQ(Noise::Perlin(3, 7), 0.5f);  // whole-number points are the gradients' zeros
}

TEST(NoiseTest, FarAndNonFinitePointsGiveAValue) {
  EXPECT_FLOAT_EQ(Noise::Perlin(std::nanf(""), 1), 0.5f);
  EXPECT_FLOAT_EQ(Noise::Perlin(1, INFINITY), 0.5f);
  // These lie beyond the range of a 32-bit int, so a plain cast to int would be undefined.
  for (float far : {3e9f, -3e9f, 1e30f}) {
    const float v = Noise::Perlin(far, 0.5f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  // The lattice repeats every 256 units.
  EXPECT_NEAR(Noise::Perlin(2000000.25f, 0.5f), Noise::Perlin(2000000.25f - 256 * 7812, 0.5f), 1e-6f);
}

// The shake draws its noise offset from here: values spread over the whole closed range.
TEST(RandomTest, FloatsStayInTheClosedRangeAndSpreadOverIt) {
  float low = 1000, high = -1000;
  int belowZero = 0;
  for (int i = 0; i < 1000; ++i) {
    const float v = Random::Range(-1000.0f, 1000.0f);
    ASSERT_GE(v, -1000.0f);
    ASSERT_LE(v, 1000.0f);
    low = std::min(low, v);
    high = std::max(high, v);
    belowZero += v < 0;
  }
  EXPECT_LT(low, -900.0f);
  EXPECT_GT(high, 900.0f);
  // An even spread gives about 500 negatives in 1000 draws with a deviation near 16, so 400 to 600
  // leaves room for chance.
  EXPECT_GT(belowZero, 400);
  EXPECT_LT(belowZero, 600);
  EXPECT_EQ(Random::Range(5.0f, 5.0f), 5.0f);
  EXPECT_EQ(Random::Range(-3.0f, -3.0f), -3.0f);
}

}  // namespace
