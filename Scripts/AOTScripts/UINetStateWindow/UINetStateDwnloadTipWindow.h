#pragma once
// The download-size tip: tells the player how much the start-up is about to download. It does not
// count as a blocking network dialog. A presenter learns of each showing through onShown.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace Vantor {

class UINetStateDwnloadTipWindow : public engine::Component {
 public:
  // Raised after a tip is shown, its caption set. Listeners stay until removed.
  static inline engine::Event<UINetStateDwnloadTipWindow&> onShown;

  engine::Ref<engine::Label> text;
  engine::Ref<engine::Label> btnText;
  engine::Ref<engine::Button> btnOK;

  virtual void Show();
  void Hide();
  bool IsVisible() const;
  void SetProperty(const std::string& msg);
};

}  // namespace Vantor
