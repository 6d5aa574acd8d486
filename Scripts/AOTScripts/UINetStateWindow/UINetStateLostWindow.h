#pragma once
// The window that reports the network as unavailable. Its button reads "确认" outside a level or in
// the login scene and "返回登录" in the lobby or a fish room. A presenter (the terminal player) learns
// of each showing through onShown and answers by clicking btnOK.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace Vantor {

class UINetStateLostWindow : public engine::Component {
 public:
  // Raised after a window of this kind (the priority dialog included) is shown, its texts set.
  // Listeners stay until removed.
  static inline engine::Event<UINetStateLostWindow&> onShown;

  engine::Ref<engine::Label> text;
  engine::Ref<engine::Label> btnText;
  engine::Ref<engine::Button> btnOK;
  bool isWebrequestReachable = true;

  virtual void Show();
  void Hide();
  bool IsVisible() const;
  void SetProperty(const std::string& msg);

  // Loads the login scene and hides the window, whatever the caption reads.
  void OnReturn();
  // The template's button: outside a level (during start-up) it only closes the window, so the
  // waiting routine resumes and tries again; inside one it goes back to the login scene.
  void OnConfirm();

  // False without internet reachability; in the login scene the answer of isWebrequestReachable.
  bool IsNetReachable() const;

 protected:
  static void SetLabel(const engine::Ref<engine::Label>& label, const std::string& value, const char* field);
};

}  // namespace Vantor
