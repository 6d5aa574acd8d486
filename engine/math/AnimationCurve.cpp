#include "engine/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
bool EarlierKey(const CurveKey& a, const CurveKey& b) { return a.time < b.time; }
}  // namespace

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), EarlierKey);
  BuildCubics();
}

AnimationCurve AnimationCurve::Eased(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Straight(float t0, float v0, float t1, float v1) {
  const float slope = t1 == t0 ? 0 : (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

size_t AnimationCurve::Insert(CurveKey key) {
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierKey);
  if (at != keys_.end() && at->time == key.time) {
    *at = key;
    BuildCubics();
    return static_cast<size_t>(at - keys_.begin());
  }
  const size_t index = static_cast<size_t>(at - keys_.begin());
  keys_.insert(at, key);
  BuildCubics();
  return index;
}

void AnimationCurve::BuildCubics() {
  cubics_.clear();
  for (size_t i = 1; i < keys_.size(); ++i) cubics_.push_back(CubicOf(keys_[i - 1], keys_[i]));
}

AnimationCurve::Cubic AnimationCurve::CubicOf(const CurveKey& a, const CurveKey& b) {
  Cubic c{a.time, b.time};
  const float span = b.time - a.time;
  c.inverseSpan = 1 / span;
  // Keys at one time: the later key holds (no point lies strictly between them). An infinite
  // slope, or a span too short for its inverse, makes a step that keeps the start value.
  if (span <= 0) {
    c.c0 = b.value;
    return c;
  }
  c.c0 = a.value;
  if (!std::isfinite(a.outSlope) || !std::isfinite(b.inSlope) || !std::isfinite(c.inverseSpan)) return c;
  // The Hermite basis collected by powers of s, with the slopes scaled to the segment.
  const float m0 = a.outSlope * span, m1 = b.inSlope * span, rise = b.value - a.value;
  c.c1 = m0;
  c.c2 = 3 * rise - 2 * m0 - m1;
  c.c3 = m0 + m1 - 2 * rise;
  return c;
}

}  // namespace engine
