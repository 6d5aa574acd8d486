/*
 * Checks vector and quaternion arithmetic at its thresholds and against rotations built
 * independently from an axis and an angle. Euler angles in degrees are turned into a quaternion
 * and read back, and the result is compared both as numbers and as a rotation. The looking-down
 * and looking-up poles get tests of their own, because there the angles are not unique.
 */
#include <gtest/gtest.h>

#include "engine/math/Vector.h"
#include "support/VectorExpect.h"

using namespace engine;
using testing_support::ExpectNear;
using testing_support::ExpectSameRotation;

namespace {

// The axis must have unit length, or the result is not a unit quaternion. For 90 degrees about y,
// h is 45 degrees, giving (0, 0.7071, 0, 0.7071).
Quaternion Axis(Vector3 axis, float degrees) {
  const float h = degrees * kDegToRad * 0.5f;
  return {axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
}

TEST(VectorTest, EqualityIsSquaredDistanceUnderOneTenBillionth) {
  const Vector3 a{1, 2, 3};
  EXPECT_TRUE(a.Equals({1, 2, 3}));
  EXPECT_TRUE(a.Equals({1 + 5e-6f, 2, 3}));   // 2.5e-11 apart squared
  EXPECT_FALSE(a.Equals({1 + 2e-5f, 2, 3}));  // 4e-10 apart squared
  EXPECT_TRUE(Vector3{}.Equals(Vector3::Zero()));
}

TEST(VectorTest, NormalisedIsZeroAtOrUnderOneHundredThousandth) {
  ExpectNear(Vector3{3, 0, 4}.Normalized(), {0.6f, 0, 0.8f}, 1e-6f);
  EXPECT_EQ(Vector3(0, 1e-5f, 0).Normalized(), Vector3{});
  EXPECT_EQ(Vector3(0, 0, 0).Normalized(), Vector3{});
  EXPECT_NEAR(Vector3(0, 2e-5f, 0).Normalized().y, 1.0f, 1e-6f);
}

TEST(VectorTest, DistanceDotAndClamp) {
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
  EXPECT_FLOAT_EQ(Quaternion::Dot({0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}), 1.0f);
  EXPECT_EQ(Clamp01(-0.1f), 0.0f);
  EXPECT_EQ(Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Clamp01(0.25f), 0.25f);
}

TEST(QuaternionTest, EulerTurnsAboutZThenXThenY) {
  const Vector3 euler{30, 40, 50};
  // The rightmost factor acts on a vector first, so this product turns about z, then x, then y.
  const Quaternion expected = Axis({0, 1, 0}, 40) * Axis({1, 0, 0}, 30) * Axis({0, 0, 1}, 50);
  ExpectSameRotation(Quaternion::FromEuler(euler), expected);
  // A single axis: 90 degrees about y takes +z to +x.
  ExpectNear(Quaternion::FromEuler({0, 90, 0}).Rotate({0, 0, 1}), {1, 0, 0});
  // 90 about x takes +z to -y (looking down).
  ExpectNear(Quaternion::FromEuler({90, 0, 0}).Rotate({0, 0, 1}), {0, -1, 0});
}

struct EulerCase {
  Vector3 in;
  Vector3 out;
};

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, ReadsBackInZeroTo360) {
  const Vector3 read = Quaternion::FromEuler(GetParam().in).EulerAngles();
  ExpectNear(read, GetParam().out, 2e-3f);
  for (float v : {read.x, read.y, read.z}) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 360.0f);
  }
  ExpectSameRotation(Quaternion::FromEuler(read), Quaternion::FromEuler(GetParam().in));
}

// x stays within 90 degrees of zero because larger tilts have a second reading: (100, 0, 0) is the
// same rotation as (80, 180, 180).
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                                           EulerCase{{-10, -20, -30}, {350, 340, 330}},
                                           EulerCase{{45, 370, 0}, {45, 10, 0}},
                                           EulerCase{{0, 180, 0}, {0, 180, 0}},
                                           EulerCase{{80, 100, 200}, {80, 100, 200}}));

// With x at 90 only y minus z matters: (90, 30, 0) and (90, 50, 20) are one rotation. So y and z
// are checked through the rotation, not by their numbers.
TEST(QuaternionTest, StraightDownKeepsTheTurnInY) {
  const Quaternion q = Quaternion::FromEuler({90, 30, 0});
  const Vector3 read = q.EulerAngles();
  EXPECT_NEAR(read.x, 90.0f, 0.1f);
  ExpectSameRotation(Quaternion::FromEuler(read), q);
}

// An angle a hair under zero reads back as 0, not as the 360 that adding a turn rounds it to.
TEST(QuaternionTest, EulerAnglesNeverGive360) {
  EXPECT_EQ(Quaternion::FromEuler({-1e-8f, -1e-8f, -1e-8f}).EulerAngles(), (Vector3{0, 0, 0}));
  ExpectNear(Quaternion::FromEuler({-90, 0, 0}).EulerAngles(), {270, 0, 0}, 2e-3f);
}

}  // namespace
