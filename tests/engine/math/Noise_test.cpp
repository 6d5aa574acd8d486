#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/Noise.h"
#include "engine/math/Random.h"

using namespace engine;

namespace {

TEST(NoiseTest, StaysInZeroToOneAndIsSmoothAndRepeatable) {
  float low = 1, high = 0;
  for (int i = 0; i < 4000; ++i) {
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
  for (float far : {3e9f, -3e9f, 1e30f}) {
    const float v = Noise::Perlin(far, 0.5f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  // The lattice repeats every 256 units.
  EXPECT_NEAR(Noise::Perlin(2000000.25f, 0.5f), Noise::Perlin(2000000.25f - 256 * 7812, 0.5f), 1e-6f);
}

TEST(NoiseTest, TestsCanReplaceTheSource) {
  Noise::SetSource([](float, float) { return 0.25f; });
  EXPECT_EQ(Noise::Perlin(1.3f, 2.7f), 0.25f);
  Noise::ResetSource();
  EXPECT_EQ(Noise::Perlin(1.3f, 2.7f), Noise::Gradient(1.3f, 2.7f));
}

TEST(RandomTest, SeededSequencesRepeatAndStayInTheClosedRange) {
  Random::Seed(42);
  std::vector<float> first;
  for (int i = 0; i < 1000; ++i) first.push_back(Random::Range(-1000.0f, 1000.0f));
  Random::Seed(42);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(Random::Range(-1000.0f, 1000.0f), first[i]);
  for (float v : first) {
    EXPECT_GE(v, -1000.0f);
    EXPECT_LE(v, 1000.0f);
  }
  Random::Seed(43);
  EXPECT_NE(Random::Range(-1000.0f, 1000.0f), first[0]);
  EXPECT_EQ(Random::Range(5.0f, 5.0f), 5.0f);
}

TEST(RandomTest, IntegerRangeExcludesTheTop) {
  Random::Seed(1);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawLow |= v == 0;
    sawHigh |= v == 2;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(Random::Range(4, 4), 4);
}

}  // namespace
