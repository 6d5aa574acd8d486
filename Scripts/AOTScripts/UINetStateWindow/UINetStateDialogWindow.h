#pragma once
// The priority dialog: each request carries a priority, and a request replaces the shown one only
// when its priority is higher. Hiding the dialog (or deactivating it any other way) returns its
// priority to Null, so the next request of any real priority is shown.
#include <functional>

#include "Scripts/AOTScripts/UINetStateWindow/UINetStateLostWindow.h"

namespace Vantor {

class UINetStateDialogWindow : public UINetStateLostWindow {
 public:
  enum class EPriority {
    Null = 0,
    LobbyNetTimeout = 1,
    AssetDwnloadFailed = 2,
    LobbyNetLost = 3,
    LobbyDataLost = 4,
    LoginAssetDwnloadFailed = 5,
  };

  // The message and the button caption of a priority; any other value gets "" and "确定".
  static const char* MessageOf(EPriority pri);
  static const char* CaptionOf(EPriority pri);

  // Shown only for AssetDwnloadFailed.
  engine::Ref<engine::Button> btnCancel;

  EPriority priority() const { return mPriority; }
  void SetPriority(EPriority pri) { mPriority = pri; }

  using UINetStateLostWindow::SetProperty;
  // Takes the request's priority, texts and actions; does not show the dialog.
  void SetProperty(EPriority pri, std::function<void()> onOK, std::function<void()> onCancel);
  // Activates the dialog only; the caption stays as SetProperty wrote it.
  void Show() override;

  // Button handlers: run the request's action, then hide the dialog.
  void OnOK();
  void OnCancel();

 protected:
  void OnDisable() override;

 private:
  void Answer(std::function<void()> action);

  std::function<void()> mOnOK;
  std::function<void()> mOnCancel;
  EPriority mPriority = EPriority::Null;
};

}  // namespace Vantor
