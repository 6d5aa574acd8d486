/*
 * Links a widget's draw call to the material it stands for. HookDrawCalls installs a handler on
 * the widget; when a draw call is assigned, that handler hides its mesh and installs two callbacks
 * on it, through which queue changes reach OnDCRenderQueueChange and destruction reaches
 * OnDCDestroy. Derived classes call the hook from their Init and undo their changes in Restore.
 */
#include "effects/ui/UIParticle_Base.h"

#include <stdexcept>
#include <string>

#include "effects/ui/UIEffectController.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Shader.h"
#include "engine/ui/DrawCall.h"

namespace Common::UITool {

using engine::Ref;

const int UIParticle_Base::StencilRef = engine::Shader::PropertyId("_StencilRef");
const int UIParticle_Base::StencilComps = engine::Shader::PropertyId("_StencilComp");

void UIParticle_Base::SetMainTexture(Ref<engine::Texture>) {
  throw std::logic_error(std::string(GetType().name) + " has no mainTexture setter");
}

void UIParticle_Base::OnWake() {
  SetStorageFlags(kStorageFlags);
  Widget::OnWake();
  if (!material()) return;
  // A copied effect object already carries its material: let its controller take it in.
  Ref<UIEffectController> controller = sceneObject().FindInParents<UIEffectController>();
  // The HaveInit check keeps several copied widgets under one controller from starting it again
  // once it is initialised.
  if (controller && !controller->HaveInit()) controller->Init();
}

// The controller may have restored this widget already, so each Restore must tolerate a second
// call.
void UIParticle_Base::OnDestroy() {
  Widget::OnDestroy();
  Restore();
}

// Appends four entries to each of the three lists, which keeps vertices, coordinates and colours
// matched by index.
void UIParticle_Base::FillGeometry(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                                   std::vector<engine::Color>& cols) {
  verts.insert(verts.end(), {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  uvs.insert(uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  cols.insert(cols.end(), 4, engine::Color{0, 0, 0, 0});
}

void UIParticle_Base::OnDCRenderQueueChange(int rq) {
  if (Ref<engine::Material> m = material()) m->SetRenderQueue(rq);
}

void UIParticle_Base::OnDCDestroy() { SetDrawCall({}); }

void UIParticle_Base::OnWidgetDrawCallChangedCall(const Ref<engine::DrawCall>& dc) {
  if (!dc) return;
  dc->DisableMeshRenderer();
  // Assignments: of several effect widgets in one draw call, the last one hooked gets the queues.
  Ref<UIParticle_Base> self(this);
  // The callback sits on the draw call and can be invoked when the widget is gone, hence the test
  // of self before use.
  dc->onRenderQueueChanged = [self](int rq) {
    if (self) self->OnDCRenderQueueChange(rq);
  };
  dc->onRenderQueueDes = [self] {
    if (self) self->OnDCDestroy();
  };
}

void UIParticle_Base::HookDrawCalls() {
  Ref<UIParticle_Base> self(this);
  onDrawCallChanged = [self](const Ref<engine::DrawCall>& dc) {
    if (self) self->OnWidgetDrawCallChangedCall(dc);
  };
}

// Clears only the widget's own handler; callbacks already placed on a draw call stay there.
void UIParticle_Base::UnhookDrawCalls() { onDrawCallChanged = nullptr; }

void UIParticle_Base::WriteStencil(const Ref<engine::Material>& material, int stencilValue, int compare) {
  if (!material) return;
  material->SetInt(StencilRef, stencilValue);
  material->SetInt(StencilComps, compare);
}

// Leaves the stencil reference as it was, so switching the test off needs only the comparison.
void UIParticle_Base::WriteStencilComp(const Ref<engine::Material>& material, int compare) {
  if (material) material->SetInt(StencilComps, compare);
}

}  // namespace Common::UITool
