/*
 * Stands in for drawn particles with one camera-facing quad sized from the renderer's bounds.
 * BakeMesh empties the mesh, asks HasParticles whether there is anything to show, then builds the
 * quad in world space and converts it if asked. Material copies handed out are tracked and
 * destroyed with the component.
 */
#include "engine/fx/ParticleRenderer.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RendererFields.h"

namespace engine {

Ref<Material> ParticleRenderer::MakeOwnedCopy(const Material& source) {
  Ref<Material> copy = Material::CreateCopy(source);
  copies_.push_back(copy);
  return copy;
}

bool ParticleRenderer::HasParticles() const {
  if (bounds.size == Vector3::Zero()) return false;
  Ref<ParticleSystem> system = Find<ParticleSystem>();
  // A system that ran out keeps its time at duration and still counts; Stop() sets the time to 0
  // and ends that. Without a system, the bounds alone decide.
  return !system || system->isPlaying() || system->time() > 0;
}

void ParticleRenderer::BakeMesh(Mesh& mesh, const Camera& camera, bool useTransform) {
  ++bakes_;
  mesh.vertices.clear();
  mesh.colors.clear();
  mesh.uv.clear();
  mesh.triangles.clear();
  if (!HasParticles()) return;
  const Quaternion view = camera.transform().rotation();
  const Vector3 right = view.Rotate({1, 0, 0}), up = view.Rotate({0, 1, 0});
  // How far the bounds reach along a direction of the view.
  const Vector3 e = bounds.extents();
  // Sums each extent weighted by the axis's absolute component. For extents (1, 2, 3), a right
  // axis along x reaches 1, and along z it reaches 3.
  auto reach = [&e](const Vector3& axis) { return std::fabs(axis.x) * e.x + std::fabs(axis.y) * e.y + std::fabs(axis.z) * e.z; };
  const Vector3 r = right * reach(right), u = up * reach(up), c = bounds.center;
  mesh.vertices = {c - r - u, c - r + u, c + r + u, c + r - u};
  if (!useTransform) {
    const Transform& own = transform();
    const Quaternion back = own.rotation().Inverse();
    const Vector3 scale = own.lossyScale();
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    for (Vector3& v : mesh.vertices) {
      // Undoes translation, rotation and scale in that order, the reverse of how a local point
      // becomes a world point.
      const Vector3 local = back.Rotate(v - own.position());
      v = {div(local.x, scale.x), div(local.y, scale.y), div(local.z, scale.z)};
    }
  }
  mesh.colors.assign(4, Color{1, 1, 1, 1});
  mesh.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  // Both triangles share the diagonal from vertex 0 to 2; the order must match the vertices and uv
  // lists above.
  mesh.triangles = {0, 1, 2, 0, 2, 3};
}

void ParticleRenderer::OnDestroy() {
  for (auto& m : copies_) RenderAssets::Destroy(m);
  copies_.clear();
  // This override replaces the base handler, so the base cleanup has to be called explicitly.
  Renderer::OnDestroy();
}

namespace {
const bool registered = [] {
  auto registration = ComponentRegistry::Register<ParticleRenderer>("ParticleRenderer");
  RendererFields::Add(registration);
  registration.Field("trailMaterial", &ParticleRenderer::trailMaterial);
  return true;
}();
}  // namespace

}  // namespace engine
