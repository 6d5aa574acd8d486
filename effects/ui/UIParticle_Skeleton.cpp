#include "effects/ui/UIParticle_Skeleton.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"
#include "engine/render/RenderFields.h"
#include "engine/ui/WidgetFields.h"

namespace Common::UITool {

using engine::Material;
using engine::Ref;

// The quotient is taken in single precision, as the scale is stored: 2 / 0.1 is 20 there, while in
// double precision it falls just short of 20 and truncates to 19.
int UIParticle_Skeleton::SizeForScale(float scale) {
  constexpr int kMinimum = 2;
  constexpr float kIntLimit = 2147483648.0f;  // 2^31, exact in single precision
  if (scale == 0) return kMinimum;
  const float q = 2.0f / scale;
  if (!std::isfinite(q)) return kMinimum;
  if (q < 0) return 0;
  if (q >= kIntLimit) return kMinimum;
  return static_cast<int>(q);
}

void UIParticle_Skeleton::Init(const Ref<engine::RigRenderer>& rig, bool enableOriginMode) {
  if (m_isInited) {
    engine::Log::Error("已经初始化过了，请不要重新初始化！");
    return;
  }
  m_renderer = rig;
  m_EnableOriginMatMode = enableOriginMode;
  Ref<Material> primary;
  if (rig && rig->data) primary = rig->data->FirstMaterial();
  if (!primary) {
    engine::Log::Error("UIParticle_Skeleton on " + sceneObject().name() +
                       ": the skeleton data has no atlas with a primary material");
    SetMaterial({});
    return;
  }
  m_originMat = primary;
  SetMaterial(enableOriginMode ? primary : rig->MakeOwnedCopy(*primary));
  SetOriginRenderQueue(primary->renderQueue());
  HookDrawCalls();
  const engine::Vector3& scale = transform().localScale;
  StoreSize(SizeForScale(scale.x), SizeForScale(scale.y));
  rig->SetMaterialOverride(m_originMat, material());
  m_isInited = true;
}

void UIParticle_Skeleton::EnableStencilTest(int stencilValue, int compare) {
  if (m_renderer) WriteStencil(material(), stencilValue, compare);
}

void UIParticle_Skeleton::DisableStencilTest() {
  if (m_renderer) WriteStencilComp(material(), 0);
}

void UIParticle_Skeleton::OnDCRenderQueueChange(int rq) {
  if (Ref<Material> m = material()) m->SetRenderQueue(rq);
}

// The widget material, the rig and the draw-call hook stay; the marker is cleared in any case.
void UIParticle_Skeleton::Restore() {
  if (Ref<Material> m = material()) {
    if (m_renderer && m_originMat) m_renderer->RemoveMaterialOverride(m_originMat);
    if (m_EnableOriginMatMode) m->SetInt(StencilComps, 8);
  }
  m_originMat = {};
  m_isInited = false;
}

// The fields a copy of an effect object carries.
struct UIParticle_SkeletonFields {
  static bool Register() {
    auto r = engine::ComponentRegistry::Register<UIParticle_Skeleton>("UIParticle_Skeleton");
    engine::WidgetFields::Add(r);
    r.Field("m_renderer", &UIParticle_Skeleton::m_renderer).Field("m_originMat", &UIParticle_Skeleton::m_originMat);
    return true;
  }
};
static const bool registered = UIParticle_SkeletonFields::Register();

}  // namespace Common::UITool
