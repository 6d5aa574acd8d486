#pragma once
// Owner of the render assets made at run time (materials, textures, and whatever kinds derive from
// them). Code holds Refs; Destroy turns every Ref to the asset null at once and frees its memory at the
// end of the frame, so code still running on it never touches freed memory.
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/core/Asset.h"

namespace engine {

class RenderAssets {
 public:
  template <class T, class... Args>
  static Ref<T> Make(Args&&... args) {
    auto asset = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = asset.get();
    Adopt(std::move(asset));
    return Ref<T>(raw);
  }
  static void Adopt(std::unique_ptr<Asset> asset);
  // Nothing happens for a null, dead or foreign object.
  static void Destroy(const Object* asset);
  template <class T>
  static void Destroy(const Ref<T>& asset) {
    Destroy(static_cast<const Object*>(asset.get()));
  }
  // Live assets the store owns.
  static size_t count();
};

}  // namespace engine
