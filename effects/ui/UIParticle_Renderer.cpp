#include "effects/ui/UIParticle_Renderer.h"

#include "engine/io/Log.h"
#include "engine/render/RenderFields.h"
#include "engine/ui/WidgetFields.h"

namespace Common::UITool {

using engine::Material;
using engine::Ref;

const int UIParticle_Renderer::Stencil = engine::Shader::PropertyId("_StencilRef");
const int UIParticle_Renderer::StencilComp = engine::Shader::PropertyId("_StencilComp");

void UIParticle_Renderer::Init(const Ref<engine::Renderer>& baseRenderer, bool enableOriginMode, int matIndex) {
  if (!baseRenderer || matIndex < 0 || static_cast<size_t>(matIndex) >= baseRenderer->materialCount()) return;
  Ref<Material> shared = baseRenderer->materialSlots()[static_cast<size_t>(matIndex)];
  if (!shared) return;
  m_EnableOriginMatMode = enableOriginMode;
  m_originMat = shared;
  SetOriginRenderQueue(shared->renderQueue());
  m_renderer = baseRenderer;
  m_matIndex = matIndex;
  if (m_isInited) {
    engine::Log::Error("已经初始化过了，请不要重新初始化！");
    return;
  }
  SetMaterial(enableOriginMode ? shared : baseRenderer->InstanceMaterial(static_cast<size_t>(matIndex)));
  HookDrawCalls();
  StoreSize(1, 1);
  m_isInited = true;
}

void UIParticle_Renderer::EnableStencilTest(int stencilValue, int compare) {
  Ref<Material> m = material();
  if (!m) return;
  m->SetInt(Stencil, stencilValue);
  m->SetInt(StencilComp, compare);
}

void UIParticle_Renderer::DisableStencilTest() {
  if (Ref<Material> m = material()) m->SetInt(StencilComp, 0);
}

// Runs from the controller and from the widget's own destruction, when the renderer may be gone:
// only a live renderer and a slot it still has are written, and the saved fields are cleared always.
void UIParticle_Renderer::Restore() {
  if (material() && !m_EnableOriginMatMode) SetMaterial({});
  if (m_originMat) {
    if (engine::Renderer* renderer = m_renderer.get()) PutBackOrigin(*renderer);
    UnhookDrawCalls();
  }
  m_originMat = {};
  m_renderer = {};
  m_isInited = false;
}

void UIParticle_Renderer::PutBackOrigin(engine::Renderer& renderer) {
  std::vector<Ref<Material>> slots = renderer.slotMaterials();
  if (m_matIndex < 0 || static_cast<size_t>(m_matIndex) >= slots.size()) return;
  slots[static_cast<size_t>(m_matIndex)] = m_originMat;
  renderer.SetSlotMaterials(std::move(slots));
}

// The fields a copy of an effect object carries (m_matIndex too, so a copied widget restores its
// own slot).
struct UIParticle_RendererFields {
  static bool Register() {
    auto r = engine::ComponentRegistry::Register<UIParticle_Renderer>("UIParticle_Renderer");
    engine::WidgetFields::Add(r);
    r.Field("m_originMat", &UIParticle_Renderer::m_originMat)
        .Field("m_renderer", &UIParticle_Renderer::m_renderer)
        .Field("m_matIndex", &UIParticle_Renderer::m_matIndex);
    return true;
  }
};
static const bool registered = UIParticle_RendererFields::Register();

}  // namespace Common::UITool
