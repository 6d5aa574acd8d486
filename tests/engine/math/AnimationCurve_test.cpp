#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/AnimationCurve.h"

using engine::AnimationCurve;
using engine::CurveKey;

namespace {

TEST(AnimationCurveTest, EasedCurveFollowsTheHermiteSegmentAndHoldsItsEnds) {
  const AnimationCurve curve = AnimationCurve::Eased(0, 0, 1, 1);
  struct Case {
    float t, value;
  };
  // With both slopes zero the value is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
  // Before the first key and after the last, the end values hold.
  const Case cases[] = {
      {-5, 0}, {0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1, 1}, {7, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(curve.ValueAt(c.t), c.value, 1e-6) << c.t;
}

TEST(AnimationCurveTest, SlopesShapeTheSegment) {
  // Both slopes at the line's own gradient: a straight line from (1, 2) to (3, 6).
  const AnimationCurve line({{1, 2, 2, 2}, {3, 6, 2, 2}});
  EXPECT_NEAR(line.ValueAt(2), 4, 1e-6);
  EXPECT_NEAR(line.ValueAt(1.5f), 3, 1e-6);
  // Keys given out of order are sorted; a scaled eased curve over [2, 4] from 10 down to 0.
  const AnimationCurve down({{4, 0, 0, 0}, {2, 10, 0, 0}});
  EXPECT_NEAR(down.ValueAt(3), 5, 1e-6);
  EXPECT_EQ(down.ValueAt(1), 10);
  EXPECT_EQ(down.ValueAt(5), 0);
}

TEST(AnimationCurveTest, EmptySingleAndSteppedCurves) {
  EXPECT_EQ(AnimationCurve().ValueAt(1), 0);
  EXPECT_EQ(AnimationCurve({{1, 7, 0, 0}}).ValueAt(-1), 7);
  EXPECT_EQ(AnimationCurve({{1, 7, 0, 0}}).ValueAt(9), 7);
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite outgoing slope makes a step: the value 1 holds right up to the next key, whose own
  // time already gives 5. A time that is not a number gives the first key's value.
  const AnimationCurve step({{0, 1, 0, inf}, {1, 5, 0, 0}});
  EXPECT_EQ(step.ValueAt(0.99f), 1);
  EXPECT_EQ(step.ValueAt(1), 5);
  EXPECT_EQ(step.ValueAt(std::nanf("")), 1);
}

// On short and long curves alike a point, the inner keys' own times included, takes the value of the
// one segment around it.
TEST(AnimationCurveTest, EveryPointOfAShortOrLongCurveFollowsItsOwnSegment) {
  for (int count : {2, 3, 5, 8, 9, 14}) {
    std::vector<CurveKey> keys;
    for (int i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      // Odd keys are shifted by 0.1, giving uneven but still rising times such as 0, 0.85, 1.5 and
      // 2.35.
      keys.push_back({f * 0.75f + (i % 2 ? 0.1f : 0.0f), std::sin(f) * 4, std::cos(f * 1.3f), f - 2});
    }
    const AnimationCurve curve(keys);
    for (int i = 0; i + 1 < count; ++i) {
      const AnimationCurve segment({keys[i], keys[i + 1]});
      for (float s : {0.0f, 0.2f, 0.5f, 0.9f, 0.999f}) {
        const float t = keys[i].time + s * (keys[i + 1].time - keys[i].time);
        EXPECT_EQ(curve.ValueAt(t), segment.ValueAt(t)) << count << " keys, segment " << i << ", t " << t;
      }
    }
    // The loop stops short of each segment's end, so the last key's time needs its own check.
    EXPECT_EQ(curve.ValueAt(keys.back().time), keys.back().value);
  }
}

}  // namespace
