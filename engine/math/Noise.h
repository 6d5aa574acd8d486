#pragma once
// Smooth two-dimensional gradient noise with values in [0, 1], the same for the same point in every
// run. Tests can put a function of their own in its place (and take it out with ResetSource).
namespace engine {

class Noise {
 public:
  using Source = float (*)(float x, float y);

  static float Perlin(float x, float y) { return source_(x, y); }
  static void SetSource(Source source) { source_ = source ? source : &Gradient; }
  static void ResetSource() { source_ = &Gradient; }

  // The platform's own noise, whatever source is set.
  static float Gradient(float x, float y);

 private:
  static inline Source source_ = &Gradient;
};

}  // namespace engine
