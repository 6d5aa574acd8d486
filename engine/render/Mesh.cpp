/*
 * Creates meshes through the render asset store, empties their arrays and works out bounds from
 * the current vertices on each call.
 */
#include "engine/render/Mesh.h"

#include <algorithm>

#include "engine/render/RenderAssets.h"

namespace engine {

Ref<Mesh> Mesh::Create(std::string name) { return RenderAssets::Make<Mesh>(std::move(name)); }

void Mesh::Clear(bool keepVertexLayout) {
  ++clears_;
  if (keepVertexLayout) {
    vertices.clear();
    colors.clear();
    uv.clear();
    triangles.clear();
    return;
  }
  // Swapping with an empty temporary releases the memory, whereas clear() above keeps the capacity
  // for refilling.
  std::vector<Vector3>().swap(vertices);
  std::vector<Color>().swap(colors);
  std::vector<Vector2>().swap(uv);
  std::vector<int32_t>().swap(triangles);
}

Bounds Mesh::bounds() const {
  if (vertices.empty()) return {};
  Vector3 low = vertices.front(), high = vertices.front();
  for (const Vector3& v : vertices) {
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  // Centre and full size: vertices (0, 0, 0) and (2, 4, 6) give (1, 2, 3) and (2, 4, 6).
  return {(low + high) * 0.5f, high - low};
}

}  // namespace engine
