#pragma once
// Base component of the network-state windows, with do-nothing defaults. The launcher's window set
// overrides them; the asset system reaches it through this contract.
#include <functional>

#include "engine/core/Component.h"

namespace Vantor {

class INetStateWindow : public engine::Component {
 public:
  virtual bool IsNetStateDialogVisible() { return false; }
  virtual void ShowLoginAssetDwnloadFailed(std::function<void()> onOK) { (void)onOK; }
  virtual void ShowRoomAssetDwnloadFailed(std::function<void()> onOK) { (void)onOK; }
  virtual void ShowNetStateLost() {}
};

}  // namespace Vantor
