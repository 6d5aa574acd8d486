/*
 * Presents a network-loss message and handles the player's answer, which depends on whether a
 * level is running. The presence of an ILevelStartor, and whether it reports the login scene,
 * decides the caption, the effect of the confirm button and how reachability is judged. Visibility
 * is simply the active state of the scene object, so no separate flag has to be kept in step. The
 * label helper is shared with the derived dialog.
 */
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateLostWindow.h"

#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"
#include "engine/player/Application.h"

namespace Vantor {

namespace {
// No starter means that no level runs yet, as during start-up; it is treated like the login scene
// because there is no lobby or room to leave.
bool InLoginOrNoLevel() {
  ILevelStartor* starter = ILevelStartor::Get();
  return !starter || starter->IsLogin();
}
}  // namespace

void UINetStateLostWindow::Show() {
  sceneObject().Activate(true);
  // Worked out at each showing, since the level may have changed since the last one, and written
  // before onShown so that listeners read the final caption.
  SetLabel(btnText, InLoginOrNoLevel() ? "确认" : "返回登录", "btnText");
  onShown.Invoke(*this);
}

void UINetStateLostWindow::Hide() { sceneObject().Activate(false); }

bool UINetStateLostWindow::IsVisible() const { return sceneObject().activeSelf(); }

void UINetStateLostWindow::SetProperty(const std::string& msg) { SetLabel(text, msg, "text"); }

void UINetStateLostWindow::OnReturn() {
  if (FileSystemMgr* fileSystem = FileSystemMgr::Get())
    fileSystem->LoadLogin();
  else
    engine::Log::Error("UINetStateLostWindow OnReturn: no FileSystemMgr to load the login scene");
  // Reached even when there was no FileSystemMgr, so the window closes instead of staying stuck on
  // screen.
  Hide();
}

void UINetStateLostWindow::OnConfirm() {
  if (!ILevelStartor::Get()) return Hide();
  OnReturn();
}

// Missing internet reachability decides first, whatever the flag says. The flag
// isWebrequestReachable counts only in the login scene: with it false, the answer is false there
// but true in a lobby or with no starter.
bool UINetStateLostWindow::IsNetReachable() const {
  if (engine::Application::networkReach() == engine::NetworkReach::None) return false;
  ILevelStartor* starter = ILevelStartor::Get();
  if (!starter || !starter->IsLogin()) return true;
  return isWebrequestReachable;
}

// The value is added to the error line, so a message that cannot be displayed can still be found
// in the log.
void UINetStateLostWindow::SetLabel(const engine::Ref<engine::Label>& label, const std::string& value, const char* field) {
  if (!label) {
    engine::Log::Error(std::string("network-state window: the label ") + field + " is not set; lost text: " + value);
    return;
  }
  label->text = value;
}

static const bool registered = [] {
  engine::ComponentRegistry::Register<UINetStateLostWindow>("UINetStateLostWindow")
      .Field("text", &UINetStateLostWindow::text)
      .Field("btnText", &UINetStateLostWindow::btnText)
      .Field("btnOK", &UINetStateLostWindow::btnOK)
      .Field("isWebrequestReachable", &UINetStateLostWindow::isWebrequestReachable)
      .Method("Show", &UINetStateLostWindow::Show)
      .Method("Hide", &UINetStateLostWindow::Hide)
      .Method("OnReturn", &UINetStateLostWindow::OnReturn)
      .Method("OnConfirm", &UINetStateLostWindow::OnConfirm);
  return true;
}();

}  // namespace Vantor
