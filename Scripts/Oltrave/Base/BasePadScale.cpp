/*
 * Adapts an object to pad-shaped screens, either by enlarging its own transform or by configuring
 * a canvas scaler, depending on ScaleType. It applies the adaptation once on waking and again
 * whenever the FoldableScreenManager reports a new resolution. The pad decision and the scale come
 * from BaseAppSetting, so they must be up to date there before the change is announced.
 */
#include "Scripts/Oltrave/Base/BasePadScale.h"

#include <stdexcept>
#include <string>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasScaler.h"

namespace Vantor {

void BasePadScale::OnWake() {
  // The template's scale has to be recorded before OnScreenChange alters it, as later changes are
  // computed from it.
  InitData();
  OnScreenChange();
}

void BasePadScale::OnStart() {
  FoldableScreenManager* manager = FoldableScreenManager::I();
  // Without a manager the object keeps the adaptation made on waking, and mFollowed stays empty,
  // so OnDestroy has nothing to remove.
  if (!manager) return;
  mFollowed = engine::Ref<FoldableScreenManager>(manager);
  // The callback captures a Ref and tests it before the call, instead of relying on a bare this
  // pointer.
  mListener = manager->onResolutionChanged.Add([self = engine::Ref<BasePadScale>(this)] {
    if (self) self->OnScreenChange();
  });
}

void BasePadScale::OnDestroy() {
  if (mFollowed) mFollowed->onResolutionChanged.Remove(mListener);
}

void BasePadScale::InitData() { m_originalScale = transform().localScale; }

void BasePadScale::OnScreenChange() {
  switch (ScaleType) {
    case BasePadScaleType::Bg:
      return OnBgScreenChange();
    case BasePadScaleType::Canvas:
      return OnCanvasScreenChange();
  }
  // Reached only for a number that is neither kind, which the field reader below lets through from
  // a template.
  throw std::logic_error("BasePadScale: scale type " + std::to_string(static_cast<int>(ScaleType)) + " is not implemented");
}

void BasePadScale::OnBgScreenChange() {
  if (!BaseAppSetting::IsPad()) {
    transform().localScale = m_originalScale;
    return;
  }
  // Multiplies the recorded scale, not the current one, so repeated changes do not add up: an
  // original 1 on a 4:3 pad gives 1.333 each time, not 1.778 at the second call.
  transform().localScale = m_originalScale * BaseAppSetting::GetScreenScale();
}

void BasePadScale::OnCanvasScreenChange() {
  engine::Ref<engine::CanvasScaler> scaler = Find<engine::CanvasScaler>();
  // The scaler is attached only if none was found, so later screen changes reuse it and only
  // rewrite its settings.
  if (!scaler) scaler = sceneObject().Attach<engine::CanvasScaler>();
  scaler->mode = engine::CanvasScaler::Mode::FitReference;
  scaler->referenceSize = {1920, 1080};
  scaler->match = BaseAppSetting::IsPad() ? 0.0f : 1.0f;
}

}  // namespace Vantor

namespace engine::detail {
// The specialization has to stand before the registration below, because a template must be
// specialized before its first use would instantiate it.
template <>
struct FieldReader<Vantor::BasePadScale::BasePadScaleType> {
  // Any number is kept: a type that is neither kind is reported when the component wakes.
  static void Read(Vantor::BasePadScale::BasePadScaleType& out, const nlohmann::json& j, const TemplateContext&) {
    // The value must be a JSON number; for a string such as "Bg", get<int> throws.
    out = static_cast<Vantor::BasePadScale::BasePadScaleType>(j.get<int>());
  }
};
}  // namespace engine::detail

namespace Vantor {
static const bool registered = [] {
  engine::ComponentRegistry::Register<BasePadScale>("BasePadScale").Field("ScaleType", &BasePadScale::ScaleType);
  return true;
}();
}  // namespace Vantor
