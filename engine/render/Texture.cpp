/*
 * Stores a texture's size, turning negatives into 0 at construction and in SetSize, so derived
 * kinds can multiply the two for a buffer length.
 */
#include "engine/render/Texture.h"

#include "engine/render/RenderAssets.h"

namespace engine {

Texture::Texture(std::string name, int width, int height)
    : Asset(std::move(name)), width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height) {}

Ref<Texture> Texture::Create(std::string name, int width, int height) {
  return RenderAssets::Make<Texture>(std::move(name), width, height);
}

void Texture::SetSize(int width, int height) {
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
}

}  // namespace engine
