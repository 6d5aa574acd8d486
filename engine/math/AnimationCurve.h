#pragma once
// A curve of keys (time, value and the slopes into and out of each key) between which values follow
// cubic Hermite segments. Before the first key the curve holds the first value, after the last key
// the last value. An infinite slope makes a step: the segment keeps its start value.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace engine {

struct CurveKey {
  float time = 0;
  float value = 0;
  float inSlope = 0;
  float outSlope = 0;
  friend bool operator==(const CurveKey&, const CurveKey&) = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys in any order; they are kept sorted by time.
  explicit AnimationCurve(std::vector<CurveKey> keys);

  // From (t0, v0) to (t1, v1) with flat ends: slow out, slow in.
  static AnimationCurve Eased(float t0, float v0, float t1, float v1);
  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Straight(float t0, float v0, float t1, float v1);

  // The value at t; 0 for a curve without keys. Inline: effects read their curves every frame.
  float ValueAt(float t) const {
    if (keys_.empty()) return 0;
    if (std::isnan(t)) return keys_.front().value;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    const CurveKey* next = NextKey(t);
    return Segment(*(next - 1), *next, t);
  }

  const std::vector<CurveKey>& keys() const { return keys_; }
  // Adds a key, replacing one at the same time; returns its index.
  size_t Insert(CurveKey key);
  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  // The first key after t, for t strictly inside the curve. Most curves have a few keys: a forward
  // scan over them is cheaper than a binary search's unpredictable branches.
  const CurveKey* NextKey(float t) const {
    const CurveKey* key = keys_.data() + 1;
    if (keys_.size() > kScanned)
      return &*std::upper_bound(keys_.begin(), keys_.end(), t, [](float time, const CurveKey& k) { return time < k.time; });
    while (!(t < key->time)) ++key;
    return key;
  }
  static constexpr size_t kScanned = 8;

  static float Segment(const CurveKey& a, const CurveKey& b, float t) {
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    if (!std::isfinite(a.outSlope) || !std::isfinite(b.inSlope)) return a.value;
    const float s = (t - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outSlope + h01 * b.value + h11 * span * b.inSlope;
  }

  std::vector<CurveKey> keys_;
};

}  // namespace engine
