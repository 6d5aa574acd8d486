/*
 * Registers the mesh renderer by name during static initialisation, together with the shared
 * renderer fields.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/RendererFields.h"

namespace engine {

static const bool registered = [] {
  auto registration = ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  RendererFields::Add(registration);
  return true;
}();

}  // namespace engine
