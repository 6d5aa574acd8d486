#pragma once
// A mesh built at run time: vertices with colours and texture coordinates, and triangles as index
// triples. Its bounds follow the vertices. A mesh flagged as never saved stays out of saved scenes,
// builds and the unloading of unused assets (the same bits as a component's hide flags).
#include <cstdint>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector.h"

namespace engine {

class Mesh final : public Asset {
  ENGINE_TYPE(Mesh, Asset)

 public:
  static constexpr int kNeverSaved = 4 | 16 | 32;

  explicit Mesh(std::string name = {}) : Asset(std::move(name)) {}
  // A mesh owned by the render asset store (free it with RenderAssets::Destroy).
  static Ref<Mesh> Create(std::string name = {});

  int storageFlags() const { return storageFlags_; }
  void SetStorageFlags(int flags) { storageFlags_ = flags; }

  std::vector<Vector3> vertices;
  std::vector<Color> colors;
  std::vector<Vector2> uv;
  std::vector<int32_t> triangles;

  // Empties the vertex data and triangles; keepVertexLayout keeps the channels' capacity for a mesh
  // that is refilled every frame at about the same size.
  void Clear(bool keepVertexLayout = true);
  int clearCount() const { return clears_; }
  // The box around the vertices (an empty box at the origin without vertices).
  Bounds bounds() const;

 private:
  int storageFlags_ = 0;
  int clears_ = 0;
};

}  // namespace engine
