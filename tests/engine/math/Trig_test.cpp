#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Trig.h"

using namespace engine;

namespace {

// Within 1e-7 of the exact values, and the standard float functions within half a unit of them.
constexpr float kTolerance = 1.5e-7f;

std::vector<float> Angles() {
  std::vector<float> angles;
  for (int i = -20000; i <= 20000; ++i) angles.push_back(static_cast<float>(i) * 0.000317f);  // about ±2 pi
  for (int i = -3000; i <= 3000; ++i) angles.push_back(static_cast<float>(i) * 2.7301f);      // to ±8190
  const float quarter = 1.57079637f;
  for (int k = -40; k <= 40; ++k) {  // the quadrant edges, where the reduction turns over
    const float edge = static_cast<float>(k) * quarter;
    angles.push_back(edge);
    angles.push_back(std::nextafter(edge, INFINITY));
    angles.push_back(std::nextafter(edge, -INFINITY));
    angles.push_back(edge + quarter / 2);
  }
  for (float v : {0.0f, -0.0f, 1e-30f, -1e-30f, 8192.0f, -8192.0f}) angles.push_back(v);
  return angles;
}

TEST(TrigTest, SinesAndCosinesMatchTheStandardFunctions) {
  for (float a : Angles()) {
    // Each angle in every lane, beside different neighbours: lanes must not mix.
    const Trig::Four four = Trig::SinCos(a, 0.25f, -a, 3.0f);
    EXPECT_NEAR(four.sin[0], std::sin(a), kTolerance) << a;
    EXPECT_NEAR(four.cos[0], std::cos(a), kTolerance) << a;
    EXPECT_NEAR(four.sin[2], std::sin(-a), kTolerance) << a;
    EXPECT_NEAR(four.cos[2], std::cos(-a), kTolerance) << a;
    EXPECT_NEAR(four.sin[1], std::sin(0.25f), kTolerance);
    EXPECT_NEAR(four.cos[3], std::cos(3.0f), kTolerance);
    const Trig::Four last = Trig::SinCos(1, 2, 3, a);
    EXPECT_EQ(last.sin[3], four.sin[0]) << a;
    EXPECT_EQ(last.cos[3], four.cos[0]) << a;
  }
}

// Small angles skip the range reduction; one angle alone takes the scalar path. Both must give the
// values of the reducing four-lane path bit for bit.
TEST(TrigTest, SmallAnglesAndSingleAnglesGiveTheFourLaneValues) {
  for (float a : Angles()) {
    const Trig::Four reduced = Trig::SinCos(a, 3.0f, 3.0f, 3.0f);  // 3 needs the reduction
    const Trig::Four same = Trig::SinCos(a, a, a, a);
    EXPECT_EQ(same.sin[2], reduced.sin[0]) << a;
    EXPECT_EQ(same.cos[2], reduced.cos[0]) << a;
    float sinA = 0, cosA = 0;
    Trig::SinCos(a, sinA, cosA);
    EXPECT_EQ(sinA, reduced.sin[0]) << a;
    EXPECT_EQ(cosA, reduced.cos[0]) << a;
  }
}

TEST(TrigTest, ExactValuesAtTheQuadrantsAndTheRangeStaysInMinusOneToOne) {
  const Trig::Four four = Trig::SinCos(0, 1.57079637f, 3.14159274f, -1.57079637f);
  EXPECT_EQ(four.sin[0], 0.0f);
  EXPECT_EQ(four.cos[0], 1.0f);
  EXPECT_EQ(four.sin[1], 1.0f);
  EXPECT_EQ(four.cos[2], -1.0f);
  EXPECT_EQ(four.sin[3], -1.0f);
  for (float a : Angles()) {
    const Trig::Four f = Trig::SinCos(a, a, a, a);
    EXPECT_LE(std::fabs(f.sin[0]), 1.0f) << a;
    EXPECT_LE(std::fabs(f.cos[0]), 1.0f) << a;
  }
}

TEST(TrigTest, FarAndNonFiniteAnglesGiveTheStandardValues) {
  for (float far : {8192.5f, -9000.0f, 1e6f, 3e9f, -1e30f}) {
    const Trig::Four four = Trig::SinCos(far, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(four.sin[0], std::sin(far)) << far;
    EXPECT_EQ(four.cos[0], std::cos(far)) << far;
    EXPECT_NEAR(four.sin[1], std::sin(0.5f), kTolerance);
    float sinA = 0, cosA = 0;
    Trig::SinCos(far, sinA, cosA);
    EXPECT_EQ(sinA, std::sin(far)) << far;
    EXPECT_EQ(cosA, std::cos(far)) << far;
  }
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    float sinA = 0, cosA = 0;
    Trig::SinCos(bad, sinA, cosA);
    EXPECT_TRUE(std::isnan(sinA) && std::isnan(cosA));
    const Trig::Four four = Trig::SinCos(0.5f, bad, 0.5f, 0.5f);
    EXPECT_TRUE(std::isnan(four.sin[1]));
    EXPECT_TRUE(std::isnan(four.cos[1]));
    EXPECT_NEAR(four.sin[0], std::sin(0.5f), kTolerance);
  }
}

}  // namespace
