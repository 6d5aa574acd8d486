/*
 * Turns reports of network and download trouble into windows on screen. A plain loss of network
 * goes straight to the lost window, while the other failures become a priority plus OK and cancel
 * actions and pass through ShowNetDialog, which decides whether they may replace what is shown.
 * The window references are filled in from the template through the registration at the end, so
 * each is tested before use.
 */
#include "Scripts/AOTScripts/UINetStateWindow/NetStateWindow.h"

#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"

namespace Vantor {
namespace {

void BackToLogin() {
  FileSystemMgr* fileSystem = FileSystemMgr::Get();
  if (!fileSystem) {
    engine::Log::Error("NetStateWindow: no FileSystemMgr to load the login scene");
    return;
  }
  fileSystem->LoadLogin();
}

// Used for the windows that carry a message, so a report that cannot be shown leaves an error
// line; the wait indicator and the hide calls skip an unset reference silently.
void ReportMissing(const char* field) {
  engine::Log::Error(std::string("NetStateWindow: the window ") + field + " is not set");
}

}  // namespace

bool NetStateWindow::IsNetStateDialogVisible() {
  if (netStateDialog && netStateDialog->IsVisible()) return true;
  return netStateLost && netStateLost->IsVisible();
}

void NetStateWindow::ShowLoginAssetDwnloadFailed(std::function<void()> onOK) {
  ShowNetDialog(EPriority::LoginAssetDwnloadFailed, std::move(onOK), nullptr);
}

// Cancelling leads back to the login scene, unlike the login variant above, which passes no cancel
// action because its dialog shows no cancel button.
void NetStateWindow::ShowRoomAssetDwnloadFailed(std::function<void()> onOK) {
  ShowNetDialog(EPriority::AssetDwnloadFailed, std::move(onOK), BackToLogin);
}

void NetStateWindow::ShowNetStateLost() {
  if (!netStateLost) return ReportMissing("netStateLost");
  // The text is set before Show, since Show raises onShown and listeners should find the message
  // in place.
  netStateLost->SetProperty("当前网络不可用，请检查网络再试");
  netStateLost->Show();
}

void NetStateWindow::HideNetStateLost() {
  if (netStateLost) netStateLost->Hide();
}

void NetStateWindow::ShowNetDialog(EPriority priority, std::function<void()> onOK, std::function<void()> onCancel) {
  if (!netStateDialog) return ReportMissing("netStateDialog");
  // An equal priority is dropped as well, so a repeated report does not replace the stored
  // actions. With AssetDwnloadFailed (2) shown, LobbyNetTimeout (1) is ignored and LobbyNetLost
  // (3) takes over.
  if (static_cast<int>(netStateDialog->priority()) >= static_cast<int>(priority)) return;
  netStateDialog->SetProperty(priority, std::move(onOK), std::move(onCancel));
  netStateDialog->Show();
}

void NetStateWindow::HideNetDialog() {
  if (netStateDialog) netStateDialog->Hide();
}

void NetStateWindow::ShowEnterLobbyDataLost() { ShowNetDialog(EPriority::LobbyDataLost, BackToLogin, nullptr); }

// With returnLobin false the request has the lowest real priority and no action, so OK merely
// closes the dialog; with true it ranks above a failed asset download and OK loads the login
// scene.
void NetStateWindow::ShowLobbyNetLost(bool returnLobin) {
  if (!returnLobin) return ShowNetDialog(EPriority::LobbyNetTimeout, nullptr, nullptr);
  ShowNetDialog(EPriority::LobbyNetLost, BackToLogin, nullptr);
}

void NetStateWindow::ShowNetStateWait() {
  if (netStateWait) netStateWait->Activate(true);
}

void NetStateWindow::HideNetStateWait() {
  if (netStateWait) netStateWait->Activate(false);
}

// The variable exists only to make the registration run during static initialization. The strings
// are the names under which the registry knows the component and its fields, so renaming a member
// does not require changing them.
static const bool registered = [] {
  engine::ComponentRegistry::Register<NetStateWindow>("NetStateWindow")
      .Field("netStateDialog", &NetStateWindow::netStateDialog)
      .Field("netStateLost", &NetStateWindow::netStateLost)
      .Field("netStateDwnloadTip", &NetStateWindow::netStateDwnloadTip)
      .Field("netStateWait", &NetStateWindow::netStateWait);
  return true;
}();

}  // namespace Vantor
