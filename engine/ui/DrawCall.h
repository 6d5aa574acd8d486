#pragma once
// A draw call of the UI toolkit: a component on a scene object of its own (kept across scene loads)
// with a mesh renderer, the geometry of the widgets a panel batched into it, a copy of their material
// and a render queue. Released draw calls go back to a pool and are handed out again.
//
// Extension points for code that places other renderers between the toolkit's draw calls:
// - onRenderQueueChanged is called on every render-queue assignment, before the change test;
// - onRenderQueueDes is called once when the draw call is released, after the listener is cleared;
// - DisableMeshRenderer() turns the draw call's own mesh off; a pooled draw call comes back with it on.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

class Panel;

class DrawCall final : public Component {
  ENGINE_TYPE(DrawCall, Component)

 public:
  using OnRenderQueueChanged = std::function<void(int rq)>;
  using RenderCallback = std::function<void(Material& material)>;
  // A panel's own way of making draw calls (instead of the pool).
  using CreateDrawCall = std::function<Ref<DrawCall>(const Ref<Material>& material, Panel& panel)>;

  static constexpr int kInitialRenderQueue = 3000;

  OnRenderQueueChanged onRenderQueueChanged;
  std::function<void()> onRenderQueueDes;
  // Called before the draw call draws; cleared on release.
  RenderCallback onRender;
  // Set when the panel's creation callback made this draw call: releasing it destroys its object.
  CreateDrawCall onCreateDrawCall;

  // Geometry of the batched widgets, relative to the panel.
  std::vector<Vector3> vertices;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;

  int renderQueue() const { return renderQueue_; }
  // Calls the listener first (always), then stores q and writes it into the material copy if it
  // differs from the stored queue.
  void SetRenderQueue(int q);

  void DisableMeshRenderer();
  bool RendererEnable() const { return mRendererEnable; }

  const Ref<MeshRenderer>& meshRenderer() const { return meshRenderer_; }
  // The batched material, and the draw call's own copy of it (what the mesh renderer draws with).
  const Ref<Material>& baseMaterial() const { return baseMaterial_; }
  const Ref<Material>& dynamicMaterial() const { return dynamicMaterial_; }
  // Takes a new batched material (making a fresh copy) or refreshes the copy's values from it.
  void SetBaseMaterial(const Ref<Material>& material);

  // The panel that uses this draw call, while one does.
  Panel* panel() const { return panel_; }
  void SetPanel(Panel* panel) { panel_ = panel; }
  // Marked when it goes back to the pool; cleared when it is handed out.
  bool isNew() const { return isNew_; }

  void ClearGeometry();

  // A draw call from the pool (the last released live one) or a new one on an object of its own.
  static Ref<DrawCall> Take(const std::string& name);
  // Clears the render callback and the listener, calls and clears the release action, then pools the
  // draw call (in the editor: destroys it). A draw call made by a creation callback is destroyed with
  // its listener and release action untouched. Nothing happens for none or a destroyed draw call.
  static void Release(const Ref<DrawCall>& dc);
  static const std::vector<Ref<DrawCall>>& activeList();
  static const std::vector<Ref<DrawCall>>& pool();

 protected:
  void OnWake() override;
  void OnDestroy() override;

 private:
  void AttachMeshRenderer();

  int renderQueue_ = kInitialRenderQueue;
  bool mRendererEnable = true;
  bool isNew_ = false;
  Panel* panel_ = nullptr;
  Ref<MeshRenderer> meshRenderer_;
  Ref<Material> baseMaterial_;
  Ref<Material> dynamicMaterial_;
};

}  // namespace engine
