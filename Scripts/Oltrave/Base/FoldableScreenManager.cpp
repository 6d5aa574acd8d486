/*
 * Measures the screen at wake and again after a reported shape change, then notifies the
 * subscribers. Waking empties the subscriber list, so handlers have to be added after OnWake.
 */
#include "Scripts/Oltrave/Base/FoldableScreenManager.h"

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "engine/player/Screen.h"
#include "engine/routine/RealTimeDelay.h"

namespace Vantor {

namespace {
constexpr double kSettleSeconds = 0.2;  // lets the platform finish resizing before we measure
}

void FoldableScreenManager::OnWake() {
  BaseAppSetting::SetScreenInfo();
  SingletonObject<FoldableScreenManager>::OnWake();
  onResolutionChanged.RemoveAll();
  prevScreenWidth = engine::Screen::width();
  prevScreenHeight = engine::Screen::height();
}

void FoldableScreenManager::OnDestroy() {
  SingletonObject<FoldableScreenManager>::OnDestroy();
  onResolutionChanged.RemoveAll();
}

void FoldableScreenManager::OnMobileScreenChanged() {
  engine::RealTimeDelay::Call(
      kSettleSeconds,
      [this] {
        // Comes before Invoke so that handlers run once the settings have been refreshed.
        BaseAppSetting::SetScreenInfo();
        onResolutionChanged.Invoke();
      },
      this);
}

}  // namespace Vantor
