#pragma once
// A texture whose pixels code can read: it copies a block of the active render texture into its
// CPU copy, and Apply hands that copy to the (headless) device. Rows run from the bottom-left corner;
// every pixel is a four-channel colour.
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"

namespace engine {

class ReadableTexture final : public Texture {
  ENGINE_TYPE(ReadableTexture, Texture)

 public:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };

  ReadableTexture(std::string name, int width, int height);
  // A readable texture owned by the render asset store.
  static Ref<ReadableTexture> Create(int width, int height, std::string name = {});

  // New size; the pixels become transparent black.
  void Resize(int width, int height);
  // Copies the source block of the active render texture to (destX, destY); what lies outside either
  // texture is skipped. False, with nothing read, when no render texture is active.
  bool ReadPixels(const Rect& source, int destX, int destY);
  void Apply() { ++applies_; }
  int applyCount() const { return applies_; }
  const std::vector<Color>& GetPixels() const { return pixels_; }
  Color GetPixel(int x, int y) const;

 private:
  std::vector<Color> pixels_;
  int applies_ = 0;
};

}  // namespace engine
