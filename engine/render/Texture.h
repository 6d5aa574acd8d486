#pragma once
// A texture: a named image of a size. The base of the kinds that hold pixels (render targets,
// readable textures); the UI and materials only pass it around.
#include <string>

#include "engine/core/Asset.h"

namespace engine {

class Texture : public Asset {
  ENGINE_TYPE(Texture, Asset)

 public:
  Texture(std::string name, int width, int height);
  // A texture owned by the render asset store.
  static Ref<Texture> Create(std::string name, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

 protected:
  void SetSize(int width, int height);

 private:
  int width_;
  int height_;
};

}  // namespace engine
