/*
 * Keeps a CPU pixel buffer whose length matches width times height, because Resize is the one
 * place that changes the size and it refills the buffer. ReadPixels copies from whichever render
 * texture is active at the call, so RenderTexture::SetActive has to come first.
 */
#include "engine/render/ReadableTexture.h"

#include "engine/io/Log.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderTexture.h"

namespace engine {

ReadableTexture::ReadableTexture(std::string name, int width, int height) : Texture(std::move(name), width, height) {
  Resize(width, height);
}

Ref<ReadableTexture> ReadableTexture::Create(int width, int height, std::string name) {
  return RenderAssets::Make<ReadableTexture>(std::move(name), width, height);
}

void ReadableTexture::Resize(int width, int height) {
  SetSize(width, height);
  // Reads the size back through the accessors because SetSize turns negatives into 0; a raw -1
  // cast to size_t would ask for a huge buffer.
  pixels_.assign(static_cast<size_t>(this->width()) * static_cast<size_t>(this->height()), Color{0, 0, 0, 0});
}

bool ReadableTexture::ReadPixels(const Rect& source, int destX, int destY) {
  Ref<RenderTexture> from = RenderTexture::active();
  if (!from) {
    Log::Error("ReadPixels: no active render texture to read from");
    return false;
  }
  for (int row = 0; row < source.height; ++row) {
    const int sy = source.y + row, dy = destY + row;
    if (sy < 0 || sy >= from->height() || dy < 0 || dy >= height()) continue;
    for (int col = 0; col < source.width; ++col) {
      const int sx = source.x + col, dx = destX + col;
      // Skipped cells do not shift the rest: with source.x = -1 and destX = 0, source column 0
      // lands in column 1.
      if (sx < 0 || sx >= from->width() || dx < 0 || dx >= width()) continue;
      pixels_[static_cast<size_t>(dy) * static_cast<size_t>(width()) + static_cast<size_t>(dx)] = from->GetPixel(sx, sy);
    }
  }
  return true;
}

Color ReadableTexture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return Color{0, 0, 0, 0};
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)];
}

}  // namespace engine
