/*
 * Shows one network failure at a time, with its message, button caption and actions all derived
 * from or stored with its priority. A caller first passes the request to SetProperty and then
 * calls Show; the dialog does not compare priorities itself, so the caller must do that
 * beforehand. A button click runs the stored action and hides the dialog, and the deactivation
 * clears the priority for the next request.
 */
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateDialogWindow.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"

namespace Vantor {

// The switch names each enumerator and has no default, so a compiler with switch warnings can
// point out a newly added priority. Null and values outside the enum reach the final return.
const char* UINetStateDialogWindow::MessageOf(EPriority pri) {
  switch (pri) {
    case EPriority::LobbyNetTimeout:
      return "网络错误，请检查网络后重试";
    case EPriority::AssetDwnloadFailed:
    case EPriority::LoginAssetDwnloadFailed:
      return "游戏资源更新失败，请检查网络后重试";
    case EPriority::LobbyNetLost:
    case EPriority::LobbyDataLost:
      return "网络错误，请重新登录";
    case EPriority::Null:
      break;
  }
  return "";
}

// LobbyNetTimeout shares the fallback caption, as its button only acknowledges the message, while
// the other real priorities name what OK will do: retry or return to login.
const char* UINetStateDialogWindow::CaptionOf(EPriority pri) {
  switch (pri) {
    case EPriority::AssetDwnloadFailed:
    case EPriority::LoginAssetDwnloadFailed:
      return "重试";
    case EPriority::LobbyNetLost:
    case EPriority::LobbyDataLost:
      return "返回登录";
    case EPriority::Null:
    case EPriority::LobbyNetTimeout:
      break;
  }
  return "确定";
}

// Overwrites the previous request completely, including its actions; a null action is allowed and
// makes the button only close the dialog.
void UINetStateDialogWindow::SetProperty(EPriority pri, std::function<void()> onOK, std::function<void()> onCancel) {
  mPriority = pri;
  SetLabel(text, MessageOf(pri), "text");
  SetLabel(btnText, CaptionOf(pri), "btnText");
  mOnOK = std::move(onOK);
  mOnCancel = std::move(onCancel);
  if (btnCancel) btnCancel->sceneObject().Activate(pri == EPriority::AssetDwnloadFailed);
}

// Overrides the base version because that one rewrites btnText according to the current level,
// which would replace a caption such as "重试".
void UINetStateDialogWindow::Show() {
  sceneObject().Activate(true);
  onShown.Invoke(*this);
}

void UINetStateDialogWindow::OnOK() { Answer(mOnOK); }

void UINetStateDialogWindow::OnCancel() { Answer(mOnCancel); }

void UINetStateDialogWindow::Answer(std::function<void()> action) {
  // The action runs while the dialog is still shown: a request it makes is weighed against the
  // priority shown, and the dialog is hidden afterwards. It runs from a copy, since such a request
  // may replace the stored actions while it runs.
  if (action) action();
  Hide();
}

// Without this reset, a closed LoginAssetDwnloadFailed dialog would keep priority 5, and
// NetStateWindow::ShowNetDialog would drop each later request.
void UINetStateDialogWindow::OnDisable() { mPriority = EPriority::Null; }

// The inherited fields are registered with their type spelled out, because a pointer such as
// &Self::text has the type of a member of UINetStateLostWindow, not of Self.
static const bool registered = [] {
  using Self = UINetStateDialogWindow;
  engine::ComponentRegistry::Register<Self>("UINetStateDialogWindow")
      .Field<engine::Ref<engine::Label>>("text", &Self::text)
      .Field<engine::Ref<engine::Label>>("btnText", &Self::btnText)
      .Field<engine::Ref<engine::Button>>("btnOK", &Self::btnOK)
      .Field<engine::Ref<engine::Button>>("btnCancel", &Self::btnCancel)
      .Field<bool>("isWebrequestReachable", &Self::isWebrequestReachable)
      .Method("OnOK", &Self::OnOK)
      .Method("OnCancel", &Self::OnCancel)
      .Method("Hide", &Self::Hide);
  return true;
}();

}  // namespace Vantor
