#pragma once
// The stored fields every renderer kind shares (material slots, sorting order and layer name), for
// the registration of renderer kinds with the component registry:
//
//   auto r = ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
//   RendererFields::Add(r);
#include "engine/render/RenderFields.h"
#include "engine/render/Renderer.h"

namespace engine {

struct RendererFields {
  template <class T>
  static void Add(ComponentRegistry::Registration<T>& registration) {
    registration.Field("materials", &Renderer::slots_)
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Field("drawLayerName", &Renderer::drawLayerName);
  }
};

}  // namespace engine
