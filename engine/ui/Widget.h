#pragma once
// A widget of the UI toolkit: something a panel draws, with a depth (its place in the panel's draw
// order), a size, a colour, a material and the geometry it fills. The nearest panel on its object or
// above collects it while it is enabled and batches it into a draw call (see Panel).
//
// Kinds derive from it and override the material, main texture and geometry fill; their life-cycle
// overrides call the widget's own steps (Widget::OnEnable and so on), which join and leave the panel.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

class DrawCall;
class Panel;

class Widget : public Component {
  ENGINE_TYPE(Widget, Component)

 public:
  using OnDrawCallChanged = std::function<void(const Ref<DrawCall>& dc)>;
  static constexpr int kMinSize = 2;

  // Called by the draw-call assignment after a real change, with the new draw call or none.
  OnDrawCallChanged onDrawCallChanged;
  Color color{1, 1, 1, 1};

  int depth() const { return mDepth; }
  // A new depth re-sorts the widget's panel.
  void SetDepth(int depth);

  int width() const { return mWidth; }
  int height() const { return mHeight; }
  // Sizes below the toolkit's minimum are raised to it.
  void SetWidth(int width);
  void SetHeight(int height);

  virtual Ref<Material> material() const { return mMaterial; }
  virtual void SetMaterial(Ref<Material> material);
  // The widget's own texture when it has one, else its material's main texture.
  virtual Ref<Texture> mainTexture() const;
  virtual void SetMainTexture(Ref<Texture> texture);
  // Appends the widget's vertices, texture coordinates and colours, in its own space. The default is
  // one quad of the widget's size around its centre.
  virtual void FillGeometry(std::vector<Vector3>& vertices, std::vector<Vector2>& uvs, std::vector<Color>& colors);

  // The geometry changed: the panel rebuilds its draw calls.
  void MarkChanged();

  const Ref<DrawCall>& drawCall() const { return mDrawCall; }
  // Equal to the current draw call (a destroyed one equals none): nothing. Otherwise stores it and
  // calls onDrawCallChanged with it.
  void SetDrawCall(const Ref<DrawCall>& dc);

  // The panel that draws this widget, while one does.
  const Ref<Panel>& panel() const { return mPanel; }

 protected:
  // Called by the panel once per frame, before it brings its draw calls up to date.
  virtual void OnWidgetUpdate() {}

  void OnWake() override {}
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Stores a size as it is, below the minimum too (placeholder widgets of one pixel).
  void StoreSize(int width, int height);

 private:
  friend class Panel;
  friend struct WidgetFields;
  void LeavePanel();

  int mDepth = 0;
  int mWidth = 100;
  int mHeight = 100;
  Ref<Material> mMaterial;
  Ref<Texture> mTexture;
  Ref<DrawCall> mDrawCall;
  Ref<Panel> mPanel;
};

}  // namespace engine
