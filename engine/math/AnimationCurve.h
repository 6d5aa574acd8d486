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
    const Cubic& c = CubicAt(t);
    const float s = (t - c.start) * c.inverseSpan;
    // Two halves joined by s squared: a shorter chain than nesting all three steps.
    return (c.c0 + s * c.c1) + (s * s) * (c.c2 + s * c.c3);
  }

  const std::vector<CurveKey>& keys() const { return keys_; }
  // Adds a key, replacing one at the same time; returns its index.
  size_t Insert(CurveKey key);
  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  // A segment's Hermite blend as a cubic in its own time s (0 to 1), built whenever the keys change:
  // a read then costs no division and a few multiply-adds.
  struct Cubic {
    float start = 0, end = 0, inverseSpan = 0;
    float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    friend bool operator==(const Cubic&, const Cubic&) = default;
  };
  static Cubic CubicOf(const CurveKey& a, const CurveKey& b);
  void BuildCubics();

  // The segment around t, for t strictly inside the curve. Most curves have a few keys: a forward
  // scan over them is cheaper than a binary search's unpredictable branches.
  const Cubic& CubicAt(float t) const {
    if (cubics_.size() > kScanned) {
      const auto next = std::upper_bound(keys_.begin(), keys_.end(), t, [](float time, const CurveKey& k) { return time < k.time; });
      return cubics_[static_cast<size_t>(next - keys_.begin()) - 1];
    }
    const Cubic* c = cubics_.data();
    while (!(t < c->end)) ++c;
    return *c;
  }
  static constexpr size_t kScanned = 8;

  std::vector<CurveKey> keys_;
  std::vector<Cubic> cubics_;  // one per pair of neighbouring keys
};

}  // namespace engine
