#pragma once
// The launcher's set of network-state windows, on the root of the template "Window/NetStateWindow":
// the lost window, the priority dialog, the download-size tip and a wait indicator. The launcher,
// the asset system (through INetStateWindow) and the logic module report failures through it.
#include <functional>

#include "Scripts/AOTScripts/UINetStateWindow/UINetStateDialogWindow.h"
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateDwnloadTipWindow.h"
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateLostWindow.h"
#include "Scripts/Oltrave/Base/INetStateWindow.h"

namespace Vantor {

class NetStateWindow : public INetStateWindow {
 public:
  using EPriority = UINetStateDialogWindow::EPriority;

  engine::Ref<UINetStateDialogWindow> netStateDialog;
  engine::Ref<UINetStateLostWindow> netStateLost;
  engine::Ref<UINetStateDwnloadTipWindow> netStateDwnloadTip;
  engine::Ref<engine::SceneObject> netStateWait;

  // The dialog or the lost window is shown; the tip does not count.
  bool IsNetStateDialogVisible() override;
  void ShowLoginAssetDwnloadFailed(std::function<void()> onOK) override;
  void ShowRoomAssetDwnloadFailed(std::function<void()> onOK) override;
  void ShowNetStateLost() override;

  void HideNetStateLost();
  // Shown only when priority is higher than the shown dialog's; otherwise dropped.
  void ShowNetDialog(EPriority priority, std::function<void()> onOK, std::function<void()> onCancel);
  void HideNetDialog();
  void ShowEnterLobbyDataLost();
  void ShowLobbyNetLost(bool returnLobin);
  void ShowNetStateWait();
  void HideNetStateWait();
};

}  // namespace Vantor
