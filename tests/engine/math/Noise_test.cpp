/*
 * Checks the gradient noise in its general form, in the shorter forms for points on the axes and
 * the diagonal, and in the form that keeps gradients between calls, then the seeded random ranges.
 * The general form serves as the reference, and the others must equal it exactly. The noise source
 * and the random seed are shared by the whole program, so tests that replace the source put it
 * back at their end, and random tests seed before they draw.
 */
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
    // A step of 0.001 may change the value by less than 0.01, which a jump at a cell border would
    // exceed.
    EXPECT_LT(std::fabs(Noise::Perlin(x + 0.001f, y) - v), 0.01f) << x << "," << y;
  }
  EXPECT_GE(low, 0.0f);
  EXPECT_LE(high, 1.0f);
  EXPECT_LT(low, 0.3f);  // it really varies
  EXPECT_GT(high, 0.7f);
  EXPECT_FLOAT_EQ(Noise::Perlin(3, 7), 0.5f);  // whole-number points are the gradients' zeros
}

TEST(NoiseTest, FarAndNonFinitePointsGiveAValue) {
  // A point with a coordinate that is not finite gives the middle value, 0.5, instead of passing
  // the bad number on.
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
  // Perlin goes through the replaceable source, Gradient does not; after the reset the two agree
  // again.
  EXPECT_EQ(Noise::Perlin(1.3f, 2.7f), Noise::Gradient(1.3f, 2.7f));
}

// The line forms skip work the general form does; they must still give its values bit for bit.
TEST(NoiseTest, LineFormsGiveTheGeneralFormsValues) {
  std::vector<float> points;
  for (int i = -2000; i <= 2000; ++i) points.push_back(static_cast<float>(i) * 0.173f);
  // Added to the even steps: both zeros, whole numbers on cell borders and their nearest
  // neighbours, the 256 wrap, and points far out.
  for (float v : {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 255.0f, 255.999f, 256.0f, -256.0f, 999999.9f, 1e6f, -1e6f, 3e9f,
                  -3e9f, 1e30f, 2000000.25f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f)})
    points.push_back(v);
  for (float v : points) {
    EXPECT_EQ(Noise::GradientOnAxes(v).alongX, Noise::Gradient(v, 0)) << v;
    EXPECT_EQ(Noise::GradientOnAxes(v).alongY, Noise::Gradient(0, v)) << v;
    EXPECT_EQ(Noise::GradientOnDiagonal(v), Noise::Gradient(v, v)) << v;
    EXPECT_EQ(Noise::PerlinOnAxes(v).alongY, Noise::Perlin(0, v)) << v;
    // The joint form, with the diagonal's point in another cell or a far or odd one.
    for (float w : {v + 1000, v * 0.5f - 3.7f, v, 2e6f + v, std::nanf("")}) {
      // The first argument gives the two axis values, the second the diagonal alone, so the two
      // may lie in different cells.
      const Noise::OnAxesAndDiagonal both = Noise::GradientOnAxesAndDiagonal(v, w);
      EXPECT_EQ(both.alongX, Noise::Gradient(v, 0)) << v << " " << w;
      EXPECT_EQ(both.alongY, Noise::Gradient(0, v)) << v << " " << w;
      EXPECT_EQ(both.diagonal, Noise::Gradient(w, w)) << v << " " << w;
    }
  }
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    EXPECT_EQ(Noise::GradientOnAxes(bad).alongX, 0.5f);
    EXPECT_EQ(Noise::GradientOnAxes(bad).alongY, 0.5f);
    EXPECT_EQ(Noise::GradientOnDiagonal(bad), 0.5f);
  }
}

// Kept gradients must be dropped whenever either point leaves its cell, in either direction, also
// for cells 256 apart (same table entry, other whole part) and after a far or odd point.
TEST(NoiseTest, KeptCellGradientsGiveTheJointFormsValues) {
  // The order of this walk matters, because what one pair leaves in the kept gradients meets the
  // next pair. Steps of 0.0183 stay in a cell for about 54 pairs, so both reuse and renewal occur.
  std::vector<std::pair<float, float>> walk;
  for (int i = -3000; i <= 3000; ++i) walk.emplace_back(i * 0.0183f, i * 0.0183f + 1000);  // forward
  for (int i = 3000; i >= -3000; i -= 7) walk.emplace_back(i * 0.0183f, -i * 0.05f);        // back, apart
  // From 0.5 to 256.5 to -255.5 the place within the cell stays 0.5 and the table entry is the
  // same, but the whole part differs.
  for (float v : {0.5f, 256.5f, -255.5f, 0.5f, 3e9f, 0.25f, std::nanf(""), 0.75f, 999999.9f, 0.9f})
    walk.emplace_back(v, v + 512);
  // Lives outside the loop so that its contents carry over; the fresh call beside it starts with
  // nothing kept.
  Noise::CellGradients cells;
  for (const auto& [v, w] : walk) {
    const Noise::OnAxesAndDiagonal kept = Noise::GradientOnAxesAndDiagonal(v, w, cells);
    const Noise::OnAxesAndDiagonal fresh = Noise::GradientOnAxesAndDiagonal(v, w);
    ASSERT_EQ(kept.alongX, fresh.alongX) << v << " " << w;
    ASSERT_EQ(kept.alongY, fresh.alongY) << v << " " << w;
    ASSERT_EQ(kept.diagonal, fresh.diagonal) << v << " " << w;
  }
  Noise::SetSource([](float x, float y) { return x * 0.01f + y * 0.1f; });
  // The kept gradients still hold the platform's own noise here, yet the replaced source must
  // answer: at (2, 2) it gives 0.02 + 0.2 = 0.22.
  EXPECT_FLOAT_EQ(Noise::PerlinOnAxesAndDiagonal(3, 2, cells).diagonal, 0.22f);
  Noise::ResetSource();
}

TEST(NoiseTest, AReplacedSourceServesTheLineFormsWithTheirPoints) {
  // The two coordinates weigh differently, so swapped ones would show: (3, 0) gives 0.03, (0, 3)
  // gives 0.3 and (3, 3) gives 0.33.
  Noise::SetSource([](float x, float y) { return x * 0.01f + y * 0.1f; });
  EXPECT_FLOAT_EQ(Noise::PerlinOnAxes(3).alongX, 0.03f);
  EXPECT_FLOAT_EQ(Noise::PerlinOnAxes(3).alongY, 0.3f);
  EXPECT_FLOAT_EQ(Noise::PerlinOnDiagonal(3), 0.33f);
  EXPECT_FLOAT_EQ(Noise::PerlinOnAxesAndDiagonal(3, 2).alongX, 0.03f);
  EXPECT_FLOAT_EQ(Noise::PerlinOnAxesAndDiagonal(3, 2).alongY, 0.3f);
  EXPECT_FLOAT_EQ(Noise::PerlinOnAxesAndDiagonal(3, 2).diagonal, 0.22f);
  Noise::SetSource(nullptr);  // back to the platform's own
  EXPECT_EQ(Noise::PerlinOnDiagonal(1.3f), Noise::Gradient(1.3f, 1.3f));
  Noise::ResetSource();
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
  // A range without width gives its one value.
  EXPECT_EQ(Random::Range(5.0f, 5.0f), 5.0f);
}

TEST(RandomTest, IntegerRangeExcludesTheTop) {
  // The fixed seed makes the draws the same in each run, so seeing both 0 and 2 does not depend on
  // luck from run to run.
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
  // With equal ends there is no value below the top, and the low end is returned.
  EXPECT_EQ(Random::Range(4, 4), 4);
}

}  // namespace
