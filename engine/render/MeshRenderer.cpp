#include "engine/render/MeshRenderer.h"

#include "engine/render/RenderFields.h"

namespace engine {

struct RendererFields {
  static bool Register() {
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer")
        .Field("materials", &Renderer::slots_)
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Field("sortingLayerName", &Renderer::sortingLayerName);
    return true;
  }
};

static const bool registered = RendererFields::Register();

}  // namespace engine
