#pragma once
// Base of loaded assets (text assets, templates). Whoever loaded an asset owns it; everyone else holds
// a Ref, which turns null once the asset is unloaded.
#include "engine/core/Object.h"

namespace engine {

class Asset : public Object {
  ENGINE_TYPE(Asset, Object)

 public:
  using Object::Object;
  // Marks the asset gone for every Ref; its owner frees it.
  void Unload() { MarkDead(); }
};

}  // namespace engine
