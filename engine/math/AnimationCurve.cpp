#include "engine/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
bool EarlierKey(const CurveKey& a, const CurveKey& b) { return a.time < b.time; }
}  // namespace

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), EarlierKey);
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
    return static_cast<size_t>(at - keys_.begin());
  }
  const size_t index = static_cast<size_t>(at - keys_.begin());
  keys_.insert(at, key);
  return index;
}

}  // namespace engine
