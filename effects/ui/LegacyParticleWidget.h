#pragma once
// Common ground of the older particle widgets (one widget per effect object): the collected
// renderers, the material the toolkit batches (the first renderer's), the hook that hides the draw
// call's mesh and passes every new render queue of it on to the renderers, and the unit quad.
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/Widget.h"

namespace Common::UITool {

class LegacyParticleWidget : public engine::Widget {
  ENGINE_TYPE(LegacyParticleWidget, engine::Widget)

 public:
  const std::vector<engine::Ref<engine::Renderer>>& RenderList() const { return renderList; }
  int RenderQueue() const { return renderQueue; }
  bool ShareMaterial() const { return isShareMaterial; }
  // Writes the current render queue (-1 before any draw call gave one) into the materials of the
  // newly chosen kind.
  void SetShareMaterial(bool value);

  engine::Ref<engine::Material> material() const override;
  // The unit quad, fully transparent.
  void FillGeometry(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                    std::vector<engine::Color>& cols) override;

 protected:
  void OnEnable() override;
  void OnWidgetUpdate() override;

  // Collects the renderers and installs the draw-call handler.
  virtual void Init() = 0;
  // Applies a new render queue to the collected renderers.
  virtual void ApplyQueue(int rq) = 0;
  // Writes rq into the renderer's materials of one kind (shared or the renderer's own copies).
  virtual void WriteQueue(engine::Renderer& renderer, int rq, bool shared) = 0;
  // Grey level of the quad's transparent colour.
  virtual float FillShade() const { return 1; }

  void InstallDrawCallHandler();
  // While the game runs and materials are not shared, the renderers' own copies are written.
  bool WritesShared() const;

  std::vector<engine::Ref<engine::Renderer>> renderList;
  bool mBDirty = true;
  bool isShareMaterial = true;
  int renderQueue = -1;

 private:
  void OnDrawCall(const engine::Ref<engine::DrawCall>& dc);
  void OnQueue(int rq);
};

}  // namespace Common::UITool
