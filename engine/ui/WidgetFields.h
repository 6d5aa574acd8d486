#pragma once
// The stored fields every widget kind shares (depth, size, colour, material), for the registration
// of widget kinds with the component registry:
//
//   auto r = ComponentRegistry::Register<MyWidget>("MyWidget");
//   WidgetFields::Add(r);
#include "engine/render/RenderFields.h"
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
};

}  // namespace engine
