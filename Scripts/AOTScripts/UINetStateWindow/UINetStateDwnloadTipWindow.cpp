/*
 * Shows a message with a fixed confirm caption and tells listeners about it. The message and the
 * showing are separate steps: SetProperty writes the text and Show activates the window, so the
 * text should be set first for listeners of onShown to read it.
 */
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateDwnloadTipWindow.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"

namespace Vantor {

// A missing caption label is only logged: the tip is still shown and onShown still raised, so
// listeners can respond to it.
void UINetStateDwnloadTipWindow::Show() {
  sceneObject().Activate(true);
  if (btnText)
    btnText->text = "确认";
  else
    engine::Log::Error("UINetStateDwnloadTipWindow: the label btnText is not set");
  onShown.Invoke(*this);
}

void UINetStateDwnloadTipWindow::Hide() { sceneObject().Activate(false); }

bool UINetStateDwnloadTipWindow::IsVisible() const { return sceneObject().activeSelf(); }

// Changes the text alone and may be called while the tip is hidden or shown; without a label the
// message is dropped and an error logged.
void UINetStateDwnloadTipWindow::SetProperty(const std::string& msg) {
  if (!text) {
    engine::Log::Error("UINetStateDwnloadTipWindow: the label text is not set");
    return;
  }
  text->text = msg;
}

static const bool registered = [] {
  engine::ComponentRegistry::Register<UINetStateDwnloadTipWindow>("UINetStateDwnloadTipWindow")
      .Field("text", &UINetStateDwnloadTipWindow::text)
      .Field("btnText", &UINetStateDwnloadTipWindow::btnText)
      .Field("btnOK", &UINetStateDwnloadTipWindow::btnOK)
      .Method("Show", &UINetStateDwnloadTipWindow::Show)
      .Method("Hide", &UINetStateDwnloadTipWindow::Hide);
  return true;
}();

}  // namespace Vantor
