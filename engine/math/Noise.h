#pragma once
// Smooth two-dimensional gradient noise with values in [0, 1], the same for the same point in every
// run.
namespace engine {

class Noise {
 public:
  static float Perlin(float x, float y);
};

}  // namespace engine
