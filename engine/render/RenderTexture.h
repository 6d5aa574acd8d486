#pragma once
// A texture that cameras render into. Headless: its pixels are a CPU buffer (row by row from the
// bottom-left corner) that a render fills and a readable texture copies from. The buffer is made on
// first use and freed by Release, as the device memory of a render target would be.
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderTexture final : public Texture {
  ENGINE_TYPE(RenderTexture, Texture)

 public:
  RenderTexture(std::string name, int width, int height, int depthBits);
  // A render texture owned by the render asset store.
  static Ref<RenderTexture> Create(int width, int height, int depthBits, std::string name = {});

  int depthBits() const { return depthBits_; }

  // Whether the pixel buffer exists; Release frees it, any pixel access makes it again (cleared).
  bool IsCreated() const { return created_; }
  void Release();
  int releaseCount() const { return releases_; }

  Color GetPixel(int x, int y);
  // Out-of-range points are ignored.
  void SetPixel(int x, int y, const Color& color);
  void Fill(const Color& color);
  // Fills the pixels in [x0, x1) x [y0, y1), clipped to the texture.
  void FillRect(int x0, int y0, int x1, int y1, const Color& color);
  const std::vector<Color>& pixels();

  // The render texture that reads come from; null for the screen.
  static Ref<RenderTexture> active();
  static void SetActive(Ref<RenderTexture> texture);

 private:
  void Create();
  int depthBits_;
  int releases_ = 0;
  bool created_ = false;
  std::vector<Color> pixels_;
};

}  // namespace engine
