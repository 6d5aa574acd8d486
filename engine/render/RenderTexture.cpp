/*
 * Backs a render target with a CPU pixel buffer. SetPixel and Fill both reduce to FillRect, so
 * clipping is decided in one place, and coordinates are checked before Create runs, so a miss
 * allocates nothing. One process-wide Ref names the texture that reads come from.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/render/RenderAssets.h"

namespace engine {
namespace {
Ref<RenderTexture>& Active() {
  static Ref<RenderTexture> active;
  return active;
}
}  // namespace

RenderTexture::RenderTexture(std::string name, int width, int height, int depthBits)
    : Texture(std::move(name), width, height), depthBits_(depthBits) {}

Ref<RenderTexture> RenderTexture::Create(int width, int height, int depthBits, std::string name) {
  return RenderAssets::Make<RenderTexture>(std::move(name), width, height, depthBits);
}

void RenderTexture::Create() {
  if (created_) return;
  pixels_.assign(static_cast<size_t>(width()) * static_cast<size_t>(height()), Color{0, 0, 0, 0});
  created_ = true;
}

void RenderTexture::Release() {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<Color>().swap(pixels_);
  created_ = false;
  ++releases_;
}

Color RenderTexture::GetPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return Color{0, 0, 0, 0};
  Create();
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)];
}

void RenderTexture::SetPixel(int x, int y, const Color& color) { FillRect(x, y, x + 1, y + 1, color); }

void RenderTexture::Fill(const Color& color) { FillRect(0, 0, width(), height(), color); }

void RenderTexture::FillRect(int x0, int y0, int x1, int y1, const Color& color) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width());
  y1 = std::min(y1, height());
  // On an 8 x 8 texture, x from 6 to 10 is clipped to 6 to 8, while x from 9 to 12 becomes 9 to 8
  // and stops here.
  if (x0 >= x1 || y0 >= y1) return;
  Create();
  for (int y = y0; y < y1; ++y) {
    // The cast widens y before the multiplication, so the row offset is not computed in int.
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width();
    std::fill(row + x0, row + x1, color);
  }
}

const std::vector<Color>& RenderTexture::pixels() {
  Create();
  return pixels_;
}

Ref<RenderTexture> RenderTexture::active() { return Active(); }

void RenderTexture::SetActive(Ref<RenderTexture> texture) { Active() = std::move(texture); }

}  // namespace engine
