/*
 * Holds a widget's stored properties and its link to one panel. Changes mark that panel dirty; its
 * next update rebuilds the draw calls and hands the widget its own through SetDrawCall.
 */
#include "engine/ui/Widget.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Panel.h"
#include "engine/ui/WidgetFields.h"

namespace engine {

void Widget::SetDepth(int depth) {
  if (mDepth == depth) return;
  mDepth = depth;
  if (Panel* p = mPanel.get()) p->MarkDirty();
}

void Widget::SetWidth(int width) {
  mWidth = std::max(width, kMinSize);
  MarkChanged();
}

void Widget::SetHeight(int height) {
  mHeight = std::max(height, kMinSize);
  MarkChanged();
}

void Widget::StoreSize(int width, int height) {
  mWidth = width;
  mHeight = height;
  MarkChanged();
}

void Widget::SetMaterial(Ref<Material> material) {
  mMaterial = std::move(material);
  MarkChanged();
}

Ref<Texture> Widget::mainTexture() const {
  if (mTexture) return mTexture;
  Ref<Material> m = material();
  return m ? m->mainTexture() : Ref<Texture>();
}

void Widget::SetMainTexture(Ref<Texture> texture) {
  mTexture = std::move(texture);
  MarkChanged();
}

void Widget::FillGeometry(std::vector<Vector3>& vertices, std::vector<Vector2>& uvs, std::vector<Color>& colors) {
  const float hw = mWidth * 0.5f;
  const float hh = mHeight * 0.5f;
  // A 100 by 40 widget spans -50 to 50 and -20 to 20. Corners run bottom left, top left, top
  // right, bottom right, and the texture coordinates must keep that order.
  vertices.insert(vertices.end(), {{-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}});
  uvs.insert(uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  colors.insert(colors.end(), 4, color);
}

void Widget::MarkChanged() {
  if (Panel* p = mPanel.get()) p->MarkDirty();
}

void Widget::SetDrawCall(const Ref<DrawCall>& dc) {
  if (mDrawCall == dc) return;
  // Stored before the callback, so drawCall() already returns the new one inside it.
  mDrawCall = dc;
  if (onDrawCallChanged) onDrawCallChanged(mDrawCall);
}

void Widget::OnEnable() {
  // Without a panel above, the widget stays unattached until one is enabled there and adopts it.
  if (Ref<Panel> panel = Panel::FindFor(sceneObject())) panel->AddWidget(*this);
}

void Widget::OnDisable() { LeavePanel(); }

void Widget::OnDestroy() { LeavePanel(); }

void Widget::LeavePanel() {
  if (Panel* p = mPanel.get()) {
    // RemoveWidget also clears the panel link and the draw call; the lines below do so when the
    // panel is already gone.
    p->RemoveWidget(*this);
    return;
  }
  mPanel.reset();
  SetDrawCall({});
}

static const bool registered = [] {
  auto registration = ComponentRegistry::Register<Widget>("Widget");
  WidgetFields::Add(registration);
  return true;
}();

}  // namespace engine
