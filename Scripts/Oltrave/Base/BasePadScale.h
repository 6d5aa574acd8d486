#pragma once
// Placed on a background or a canvas: applies the pad-screen adaptation when it wakes and again on
// every screen-shape change (a background is scaled, a canvas scaler fits width or height).
#include "Scripts/Oltrave/Base/FoldableScreenManager.h"
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace Vantor {

class BasePadScale : public engine::Component {
 public:
  enum class BasePadScaleType { Bg = 0, Canvas = 1 };

  BasePadScaleType ScaleType = BasePadScaleType::Bg;

  void InitData();
  // Throws a not-implemented error for a scale type that is neither Bg nor Canvas.
  void OnScreenChange();
  void OnBgScreenChange();
  void OnCanvasScreenChange();

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Vector3 m_originalScale = engine::Vector3::One();
  engine::Ref<FoldableScreenManager> mFollowed;
  int mListener = 0;
};

}  // namespace Vantor
