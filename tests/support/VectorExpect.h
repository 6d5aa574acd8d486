#pragma once
// Tolerant checks of vectors and rotations for tests of transforms, cameras and effects.
#include <gtest/gtest.h>

#include "engine/math/Vector.h"

namespace testing_support {

inline void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Two rotations match when they turn the three axes the same way (q and -q included).
inline void ExpectSameRotation(const engine::Quaternion& a, const engine::Quaternion& b, float tolerance = 1e-3f) {
  for (engine::Vector3 probe : {engine::Vector3{1, 0, 0}, engine::Vector3{0, 1, 0}, engine::Vector3{0, 0, 1}})
    ExpectNear(a.Rotate(probe), b.Rotate(probe), tolerance);
}

}  // namespace testing_support
