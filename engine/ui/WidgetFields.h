#pragma once
// The stored fields every widget kind shares (depth, size, colour, material), and those of sprites
// and grids, for the registration of their kinds with the component registry:
//
//   auto r = ComponentRegistry::Register<MyWidget>("MyWidget");
//   WidgetFields::Add(r);
#include "engine/render/RenderFields.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine {

struct WidgetFields {
  template <class T>
  static void Add(ComponentRegistry::Registration<T>& registration) {
    registration.Field("depth", &Widget::mDepth)
        .Field("width", &Widget::mWidth)
        .Field("height", &Widget::mHeight)
        .Field("color", &Widget::color)
        .Field("material", &Widget::mMaterial)
        .Field("mainTexture", &Widget::mTexture);
  }
  template <class T>
  static void AddSprite(ComponentRegistry::Registration<T>& registration) {
    Add(registration);
    registration.Field("atlas", &Sprite::atlas).Field("spriteName", &Sprite::spriteName);
  }
  template <class T>
  static void AddGrid(ComponentRegistry::Registration<T>& registration) {
    registration.Field("sorting", &Grid::sorting)
        .Field("cellWidth", &Grid::cellWidth)
        .Field("cellHeight", &Grid::cellHeight)
        .Field("maxPerLine", &Grid::maxPerLine)
        .Field("hideInactive", &Grid::hideInactive)
        .Field("repositionNow", &Grid::repositionNow);
  }
};

}  // namespace engine
