#pragma once
// A curve of keys (time, value and the slopes into and out of each key) between which values follow
// cubic Hermite segments. Before the first key the curve holds the first value, after the last key
// the last value. An infinite slope makes a step: the segment keeps its start value.
#include <vector>

namespace engine {

struct CurveKey {
  float time = 0;
  float value = 0;
  float inSlope = 0;
  float outSlope = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys in any order; they are kept sorted by time.
  explicit AnimationCurve(std::vector<CurveKey> keys);

  // From (t0, v0) to (t1, v1) with flat ends: slow out, slow in.
  static AnimationCurve Eased(float t0, float v0, float t1, float v1);

  // The value at t; 0 for a curve without keys.
  float ValueAt(float t) const;

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace engine
