/*
 * Swaps a particle renderer's main and trail materials for ones the widget can change, and puts
 * the originals back later. Init saves the originals, picks the working materials and hooks the
 * draw call; queue and stencil changes then go to both. In origin mode the working materials are
 * the originals themselves, otherwise they are per-renderer copies. Restore reverses this and may
 * run more than once.
 */
#include "effects/ui/UIParticle_ParticleSystem.h"

#include "engine/io/Log.h"
#include "engine/render/RenderFields.h"
#include "engine/ui/WidgetFields.h"

namespace Common::UITool {

using engine::Material;
using engine::Ref;

namespace {
// An out-of-range slot gives the same empty result as an unfilled one, and Init then returns
// without marking the widget initialised.
Ref<Material> SharedSlot(const engine::Renderer& r, int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= r.materialCount()) return {};
  return r.materialSlots()[static_cast<size_t>(slot)];
}
}  // namespace

void UIParticle_ParticleSystem::Init(const Ref<engine::ParticleRenderer>& particleRenderer, bool enableOriginMode,
                                     int matIndex) {
  m_particleSystemRenderer = particleRenderer;
  m_matIndex = matIndex;
  if (!particleRenderer) return;
  Ref<Material> shared = SharedSlot(*particleRenderer, m_matIndex);
  if (!shared) return;
  m_originMat = shared;
  // Read before the hook below is installed: in origin mode the draw call's queues are written
  // into this same material and would hide the original value.
  SetOriginRenderQueue(shared->renderQueue());
  m_EnableOriginMatMode = enableOriginMode;
  // Saved before TakeTrail replaces the renderer's trail material, as Restore needs the original.
  m_originTrailMat = particleRenderer->trailMaterial;
  if (m_isInited) {
    engine::Log::Error("已经初始化过了，请不要重新初始化！");
    return;
  }
  SetMaterial(enableOriginMode ? shared : particleRenderer->InstanceMaterial(static_cast<size_t>(m_matIndex)));
  // Must follow SetMaterial, because TakeTrail may reuse the widget's material for the trail.
  TakeTrail(*particleRenderer);
  HookDrawCalls();
  StoreSize(1, 1);
  m_isInited = true;
}

// If main and trail were both material A, the trail shares the widget's material, so the two stay
// one. If the trail was a different B, origin mode uses B itself and the other mode an owned copy
// of B. Without a trail material nothing changes.
void UIParticle_ParticleSystem::TakeTrail(engine::ParticleRenderer& renderer) {
  if (!m_originTrailMat) return;
  if (m_originTrailMat == m_originMat) m_trailMat = material();
  else if (m_EnableOriginMatMode) m_trailMat = m_originTrailMat;
  else m_trailMat = renderer.MakeOwnedCopy(*m_originTrailMat);
  renderer.trailMaterial = m_trailMat;
}

void UIParticle_ParticleSystem::EnableStencilTest(int stencilValue, int compare) {
  WriteStencil(material(), stencilValue, compare);
  WriteStencil(m_trailMat, stencilValue, compare);
}

void UIParticle_ParticleSystem::DisableStencilTest() {
  WriteStencilComp(material(), 0);
  WriteStencilComp(m_trailMat, 0);
}

void UIParticle_ParticleSystem::OnDCRenderQueueChange(int rq) {
  Ref<Material> widgetMaterial = material();
  if (widgetMaterial) widgetMaterial->SetRenderQueue(rq);
  // When the trail shares the widget's material, the write above has already covered it.
  if (m_trailMat && !(m_trailMat == widgetMaterial)) m_trailMat->SetRenderQueue(rq);
}

// Runs from the controller and from the widget's own destruction, when the renderer may be gone:
// the renderer is touched only while alive, and the saved fields are cleared in any case.
void UIParticle_ParticleSystem::Restore() {
  // In origin mode the widget holds the original itself, so the reference is kept.
  if (material() && !m_EnableOriginMatMode) SetMaterial({});
  if (m_trailMat && !m_EnableOriginMatMode) m_trailMat = {};
  engine::ParticleRenderer* renderer = m_particleSystemRenderer.get();
  if (m_originMat) {
    if (renderer) PutBackOrigin(*renderer);
    // Emptying this makes a second Restore skip both the write to the renderer and the unhooking.
    m_originMat = {};
    UnhookDrawCalls();
  }
  if (m_originTrailMat) {
    if (renderer) renderer->trailMaterial = m_originTrailMat;
    m_originTrailMat = {};
  }
  m_particleSystemRenderer = {};
  m_isInited = false;
}

void UIParticle_ParticleSystem::PutBackOrigin(engine::ParticleRenderer& renderer) {
  std::vector<Ref<Material>> slots = renderer.slotMaterials();
  // front() on an empty vector is undefined, so a renderer without slots is left alone.
  if (slots.empty()) return;
  slots.front() = m_originMat;
  // This call must come first, since the next one moves the list away. Slots other than the first
  // go back with the materials they held.
  renderer.SetSlotMaterials(slots);
  renderer.SetMaterials(std::move(slots));
}

// The fields a copy of an effect object carries (m_matIndex too, so a copied widget restores its
// own slot).
struct UIParticle_ParticleSystemFields {
  static bool Register() {
    auto r = engine::ComponentRegistry::Register<UIParticle_ParticleSystem>("UIParticle_ParticleSystem");
    engine::WidgetFields::Add(r);
    r.Field("m_originMat", &UIParticle_ParticleSystem::m_originMat)
        .Field("m_particleSystemRenderer", &UIParticle_ParticleSystem::m_particleSystemRenderer)
        .Field("m_originTrailMat", &UIParticle_ParticleSystem::m_originTrailMat)
        .Field("m_trailMat", &UIParticle_ParticleSystem::m_trailMat)
        .Field("m_matIndex", &UIParticle_ParticleSystem::m_matIndex);
    return true;
  }
};
static const bool registered = UIParticle_ParticleSystemFields::Register();

}  // namespace Common::UITool
