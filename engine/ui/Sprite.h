#pragma once
// A widget that draws one sprite of an atlas. Its material is its own when it has one, else the
// atlas's sprite material.
#include <string>

#include "engine/ui/Atlas.h"
#include "engine/ui/Widget.h"

namespace engine {

class Sprite : public Widget {
  ENGINE_TYPE(Sprite, Widget)

 public:
  Ref<Atlas> atlas;
  std::string spriteName;

  Ref<Material> material() const override;
  // The sprite's own material, without the atlas's.
  Ref<Material> ownMaterial() const { return Widget::material(); }
};

}  // namespace engine
