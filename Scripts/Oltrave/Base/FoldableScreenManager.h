#pragma once
// The singleton the platform side notifies when the screen changes shape (a foldable phone folds or
// unfolds): 0.2 seconds of real time after each report it measures the screen again and raises
// onResolutionChanged. It lives under the root object.
#include "Scripts/Oltrave/Base/SingletonObject.h"
#include "engine/core/Event.h"

namespace Vantor {

class FoldableScreenManager : public SingletonObject<FoldableScreenManager> {
 public:
  engine::Event<> onResolutionChanged;
  int prevScreenWidth = 0;
  int prevScreenHeight = 0;

  // Each report schedules its own delayed measurement; reports are not merged. The delay ignores the
  // time scale and is dropped when this component is gone by then.
  void OnMobileScreenChanged();

 protected:
  void OnWake() override;
  void OnDestroy() override;
};

}  // namespace Vantor
