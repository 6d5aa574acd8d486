#pragma once
// An axis-aligned box by its centre and full size, as renderers report the space they cover.
#include "engine/math/Vector.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 size;
  friend bool operator==(const Bounds&, const Bounds&) = default;

  Vector3 extents() const { return size * 0.5f; }
  Vector3 min() const { return center - extents(); }
  Vector3 max() const { return center + extents(); }
};

}  // namespace engine
