/*
 * Chooses a sprite's material, which is none when neither the widget nor an atlas supplies one,
 * and registers the sprite's fields.
 */
#include "engine/ui/Sprite.h"

#include "engine/ui/WidgetFields.h"

namespace engine {

Ref<Material> Sprite::material() const {
  if (Ref<Material> own = Widget::material()) return own;
  if (Atlas* a = atlas.get()) return a->spriteMaterial;
  return {};
}

static const bool registered = [] {
  auto sprite = ComponentRegistry::Register<Sprite>("Sprite");
  WidgetFields::AddSprite(sprite);
  return true;
}();

}  // namespace engine
