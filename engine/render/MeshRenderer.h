#pragma once
// A renderer that draws a mesh with its material slots; the UI's draw calls draw through one.
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
  ENGINE_TYPE(MeshRenderer, Renderer)
};

}  // namespace engine
