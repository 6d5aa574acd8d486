/*
 * Loads the demo's window set under a fresh global root and drives it as the game would, through
 * the set's Show and Hide calls and through button clicks. The kind of level comes from
 * ILevelStartor::instance, which decides the lost window's caption and whether its button leads
 * back to login. The dialog keeps one current priority: a request has to exceed it to be shown,
 * and hiding returns it to Null. A return to login is recognised by the scene-load line in the
 * log. The instance and the onShown listener lists are static, so whatever a test puts there has
 * to be taken out again.
 */
#include <gtest/gtest.h>

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/AOTScripts/UINetStateWindow/NetStateWindow.h"
#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/player/Application.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

using EPriority = UINetStateDialogWindow::EPriority;

// A level whose kind is set by three flags; the windows query it through ILevelStartor::instance.
class Starter : public Component, public ILevelStartor {
 public:
  bool login = false, lobby = false, fish = false;
  bool IsLogin() override { return login; }
  bool IsLobby() override { return lobby; }
  bool IsFish() override { return fish; }
  SceneObject* gameObject() override { return &sceneObject(); }
};

// The demo's window set under a fresh root, as the launcher gets it.
class NetStateWindowTest : public EngineTest {
 protected:
  NetStateWindowTest() {
    auto text = files::ReadText(std::string(VANTOR_SOURCE_DIR) + "/demo/resources/Window/NetStateWindow.template");
    // The template has to be in the resource folder before Initialize, because the window set is
    // fetched from the global root straight afterwards.
    temp.Write("resources/Window/NetStateWindow.template", text.value_or(""));
    GlobalObject::Initialize();
    windows = GlobalObject::Get()->netStateWindow();
  }
  // The instance is static and would otherwise still name this test's level when the next test
  // starts.
  ~NetStateWindowTest() override { ILevelStartor::instance = nullptr; }

  // Puts a new level in place of the current one. With no call the instance stays null, which is
  // the state during start-up.
  void Publish(bool login, bool lobby, bool fish) {
    auto starter = SceneObject::Create("LevelStartor")->Attach<Starter>();
    starter->login = login;
    starter->lobby = lobby;
    starter->fish = fish;
    ILevelStartor::instance = starter;
  }
  UINetStateDialogWindow& dialog() { return *windows->netStateDialog; }
  UINetStateLostWindow& lost() { return *windows->netStateLost; }
  UINetStateDwnloadTipWindow& tip() { return *windows->netStateDwnloadTip; }
  // Asks for the button object's own flag, so the answer does not depend on whether the dialog
  // around it is visible.
  bool CancelShown() { return dialog().btnCancel->sceneObject().activeSelf(); }

  NetStateWindow* windows = nullptr;
};

TEST_F(NetStateWindowTest, TheTemplateWiresEveryWindowAndAllStartHidden) {
  ASSERT_NE(windows, nullptr);
  ASSERT_TRUE(windows->netStateDialog != nullptr);
  ASSERT_TRUE(windows->netStateLost != nullptr);
  ASSERT_TRUE(windows->netStateDwnloadTip != nullptr);
  ASSERT_TRUE(windows->netStateWait != nullptr);
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_FALSE(lost().IsVisible());
  EXPECT_FALSE(tip().IsVisible());
  EXPECT_FALSE(windows->netStateWait->activeSelf());
  EXPECT_FALSE(windows->IsNetStateDialogVisible());
  // The dialog derives from the lost window, so the three members they share can be checked
  // through the base type.
  for (auto* window : {static_cast<UINetStateLostWindow*>(&dialog()), &lost()}) {
    EXPECT_TRUE(window->text != nullptr);
    EXPECT_TRUE(window->btnText != nullptr);
    EXPECT_TRUE(window->btnOK != nullptr);
  }
  EXPECT_TRUE(dialog().btnCancel != nullptr);
  EXPECT_TRUE(tip().text != nullptr && tip().btnText != nullptr && tip().btnOK != nullptr);
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

TEST_F(NetStateWindowTest, TheLostWindowsCaptionDependsOnTheLevel) {
  struct Case {
    const char* level;
    bool publish, login, lobby, fish;
    const char* caption;
  };
  // Without a level, or in the login scene, there is nowhere to return to and the caption only
  // confirms; lobby and fish offer the way back to login.
  const Case cases[] = {
      {"none", false, false, false, false, "确认"},
      {"login", true, true, false, false, "确认"},
      {"lobby", true, false, true, false, "返回登录"},
      {"fish", true, false, false, true, "返回登录"},
  };
  for (const Case& c : cases) {
    // Cleared on each pass so that a case without a level does not inherit the one before it.
    ILevelStartor::instance = nullptr;
    if (c.publish) Publish(c.login, c.lobby, c.fish);
    windows->ShowNetStateLost();
    EXPECT_TRUE(lost().IsVisible()) << c.level;
    EXPECT_TRUE(windows->IsNetStateDialogVisible()) << c.level;
    EXPECT_EQ(lost().text->text, "当前网络不可用，请检查网络再试") << c.level;
    EXPECT_EQ(lost().btnText->text, c.caption) << c.level;
    windows->HideNetStateLost();
    EXPECT_FALSE(windows->IsNetStateDialogVisible()) << c.level;
  }
}

TEST_F(NetStateWindowTest, DuringStartUpTheLostButtonOnlyClosesTheWindow) {
  // No level is published here, so the button carries the confirming caption and must not load a
  // scene.
  windows->ShowNetStateLost();
  lost().btnOK->Click();
  EXPECT_FALSE(lost().IsVisible());
  EXPECT_FALSE(log.Has(LogLevel::Info, "LoadScene:Tamrix_NewLogin"));
}

TEST_F(NetStateWindowTest, InALevelTheLostButtonReturnsToLogin) {
  Publish(false, true, false);
  windows->ShowNetStateLost();
  lost().btnOK->Click();
  EXPECT_FALSE(lost().IsVisible());
  EXPECT_TRUE(log.Has(LogLevel::Info, "LoadScene:Tamrix_NewLogin"));
}

TEST_F(NetStateWindowTest, OnReturnGoesToLoginWhateverTheCaption) {
  windows->ShowNetStateLost();
  // Called directly and without a level: the button would only close the window in this state, but
  // OnReturn loads the login scene regardless.
  lost().OnReturn();
  EXPECT_FALSE(lost().IsVisible());
  EXPECT_TRUE(log.Has(LogLevel::Info, "LoadScene:Tamrix_NewLogin"));
}

TEST_F(NetStateWindowTest, EachPriorityShowsItsMessageCaptionAndCancelButton) {
  struct Case {
    // A plain int, so that the table can hold 9, which has no texts of its own: the message is
    // then empty and the caption falls back to the plain confirmation.
    int priority;
    const char* message;
    const char* caption;
    bool cancel;
  };
  const Case cases[] = {
      {1, "网络错误，请检查网络后重试", "确定", false},
      {2, "游戏资源更新失败，请检查网络后重试", "重试", true},
      {3, "网络错误，请重新登录", "返回登录", false},
      {4, "网络错误，请重新登录", "返回登录", false},
      {5, "游戏资源更新失败，请检查网络后重试", "重试", false},
      {9, "", "确定", false},
  };
  for (const Case& c : cases) {
    windows->ShowNetDialog(static_cast<EPriority>(c.priority), nullptr, nullptr);
    EXPECT_TRUE(dialog().IsVisible()) << c.priority;
    EXPECT_EQ(static_cast<int>(dialog().priority()), c.priority);
    EXPECT_EQ(dialog().text->text, c.message) << c.priority;
    EXPECT_EQ(dialog().btnText->text, c.caption) << c.priority;
    EXPECT_EQ(CancelShown(), c.cancel) << c.priority;
    // Hiding resets the priority as well as the visibility, so each case starts from Null and is
    // not weighed against the previous one.
    windows->HideNetDialog();
    EXPECT_EQ(dialog().priority(), EPriority::Null) << c.priority;
  }
}

TEST_F(NetStateWindowTest, ALowerOrEqualRequestIsDroppedAndAHigherOneReplaces) {
  int loginRetries = 0, lobbyActions = 0;
  windows->ShowLoginAssetDwnloadFailed([&] { ++loginRetries; });
  // Both requests that must be dropped count into lobbyActions, so its zero shows that neither
  // replaced the retry stored first.
  windows->ShowNetDialog(EPriority::LobbyNetLost, [&] { ++lobbyActions; }, nullptr);
  windows->ShowLoginAssetDwnloadFailed([&] { ++lobbyActions; });  // same priority: dropped too
  EXPECT_EQ(dialog().priority(), EPriority::LoginAssetDwnloadFailed);
  EXPECT_EQ(dialog().btnText->text, "重试");
  dialog().btnOK->Click();
  EXPECT_EQ(loginRetries, 1);
  EXPECT_EQ(lobbyActions, 0);
  EXPECT_FALSE(dialog().IsVisible());

  // The reverse order: the click above hid the dialog and freed the priority, so the lobby request
  // is shown, and the login failure then outranks it and takes over both text and action.
  windows->ShowNetDialog(EPriority::LobbyNetLost, [&] { ++lobbyActions; }, nullptr);
  windows->ShowLoginAssetDwnloadFailed([&] { ++loginRetries; });
  EXPECT_EQ(dialog().text->text, "游戏资源更新失败，请检查网络后重试");
  dialog().OnOK();
  EXPECT_EQ(loginRetries, 2);
  EXPECT_EQ(lobbyActions, 0);
}

TEST_F(NetStateWindowTest, ANullRequestIsNeverShown) {
  // Null is also the resting priority, and a request equal to the current one is dropped, so this
  // one has no effect even on a hidden dialog.
  windows->ShowNetDialog(EPriority::Null, nullptr, nullptr);
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_FALSE(windows->IsNetStateDialogVisible());
}

TEST_F(NetStateWindowTest, TheCancelButtonShowsOnlyForTheRoomFormAndGoesBackToLogin) {
  int retries = 0;
  windows->ShowRoomAssetDwnloadFailed([&] { ++retries; });
  EXPECT_TRUE(CancelShown());
  // Replaces the room form while it is still open, so the Cancel button that form switched on has
  // to be switched off again.
  windows->ShowLoginAssetDwnloadFailed(nullptr);
  EXPECT_FALSE(CancelShown());
  // Needed before the next room request: with the higher login priority still held, that request
  // would be dropped and no Cancel button would appear.
  windows->HideNetDialog();

  windows->ShowRoomAssetDwnloadFailed([&] { ++retries; });
  // Cancel has an action of its own, the return to login; the retry passed in belongs to the OK
  // button and must stay unused.
  dialog().btnCancel->Click();
  EXPECT_EQ(retries, 0);
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_TRUE(log.Has(LogLevel::Info, "LoadScene:Tamrix_NewLogin"));
}

TEST_F(NetStateWindowTest, TheLobbyFormsChooseTheirPriorityAndAction) {
  // The argument selects the form: false gives the timeout, whose OK only closes the dialog, and
  // true gives the loss of connection, whose OK returns to login.
  windows->ShowLobbyNetLost(false);
  EXPECT_EQ(dialog().priority(), EPriority::LobbyNetTimeout);
  dialog().OnOK();
  EXPECT_FALSE(log.Has(LogLevel::Info, "LoadScene:Tamrix_NewLogin"));
  windows->ShowLobbyNetLost(true);
  EXPECT_EQ(dialog().priority(), EPriority::LobbyNetLost);
  dialog().OnOK();
  EXPECT_EQ(log.Count("LoadScene:Tamrix_NewLogin"), 1u);
  windows->ShowEnterLobbyDataLost();
  EXPECT_EQ(dialog().priority(), EPriority::LobbyDataLost);
  dialog().OnCancel();  // no cancel action: only hides
  EXPECT_FALSE(dialog().IsVisible());
  // The count covers the whole test, so staying at 1 means that cancelling added no second scene
  // load.
  EXPECT_EQ(log.Count("LoadScene:Tamrix_NewLogin"), 1u);
}

TEST_F(NetStateWindowTest, TheAnswerRunsBeforeTheDialogHides) {
  // Counts the retries passed in by the nested requests. It stays 0 in both halves: the first
  // nested request is dropped, and the second is hidden before anyone can answer it.
  int second = 0;
  bool visibleDuringAction = false;
  // A request made by the action is weighed against the priority still shown: the same priority is
  // dropped, and the dialog hides afterwards.
  windows->ShowLoginAssetDwnloadFailed([&] {
    visibleDuringAction = dialog().IsVisible();
    windows->ShowLoginAssetDwnloadFailed([&] { ++second; });
  });
  dialog().OnOK();
  EXPECT_TRUE(visibleDuringAction);
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_EQ(dialog().priority(), EPriority::Null);
  EXPECT_EQ(second, 0);
  // A higher one made by the action replaces the texts and actions, and is then hidden with it.
  windows->ShowNetDialog(EPriority::LobbyNetTimeout, [&] {
    windows->ShowLoginAssetDwnloadFailed([&] { ++second; });
    // Checked inside the action, because once OnOK returns the hide has already set the priority
    // back to Null.
    EXPECT_EQ(dialog().priority(), EPriority::LoginAssetDwnloadFailed);
  }, nullptr);
  dialog().OnOK();
  EXPECT_FALSE(dialog().IsVisible());
  EXPECT_EQ(second, 0);
}

TEST_F(NetStateWindowTest, DeactivatingTheSetReturnsTheDialogsPriorityToNull) {
  windows->ShowNetDialog(EPriority::LobbyDataLost, nullptr, nullptr);
  // Switches off the parent without any Hide call on the dialog. Were the priority kept, the lower
  // timeout request below would be dropped and the dialog would stay silent from then on.
  windows->sceneObject().Activate(false);
  EXPECT_EQ(dialog().priority(), EPriority::Null);
  windows->sceneObject().Activate(true);
  windows->ShowNetDialog(EPriority::LobbyNetTimeout, nullptr, nullptr);
  EXPECT_EQ(dialog().priority(), EPriority::LobbyNetTimeout);
  EXPECT_EQ(dialog().text->text, "网络错误，请检查网络后重试");
}

TEST_F(NetStateWindowTest, TheLostWindowAndTheDialogAreIndependent) {
  windows->ShowNetStateLost();
  windows->ShowNetDialog(EPriority::LobbyNetTimeout, nullptr, nullptr);
  windows->HideNetStateLost();
  // The query covers the lost window and the dialog together, so it turns false only when both are
  // hidden.
  EXPECT_TRUE(windows->IsNetStateDialogVisible());
  windows->HideNetDialog();
  EXPECT_FALSE(windows->IsNetStateDialogVisible());
}

TEST_F(NetStateWindowTest, TheTipIsNotABlockingDialogAndItsButtonHidesIt) {
  // The text is set before Show, so that it is in place when the window appears and listeners are
  // told.
  tip().SetProperty("您即将下载游戏资源，约12.5MB，下载完毕即可进入游戏！");
  tip().Show();
  EXPECT_TRUE(tip().IsVisible());
  EXPECT_EQ(tip().btnText->text, "确认");
  EXPECT_EQ(tip().text->text, "您即将下载游戏资源，约12.5MB，下载完毕即可进入游戏！");
  EXPECT_FALSE(windows->IsNetStateDialogVisible());
  tip().btnOK->Click();
  EXPECT_FALSE(tip().IsVisible());
}

TEST_F(NetStateWindowTest, TheWaitIndicatorShowsAndHidesOnlyWhenSet) {
  windows->ShowNetStateWait();
  EXPECT_TRUE(windows->netStateWait->activeSelf());
  windows->HideNetStateWait();
  EXPECT_FALSE(windows->netStateWait->activeSelf());
  // With no indicator set, both calls do nothing and log nothing, unlike a missing lost window or
  // dialog, which is reported when it should be shown.
  windows->netStateWait = nullptr;
  windows->ShowNetStateWait();
  windows->HideNetStateWait();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(NetStateWindowTest, APresenterSeesEachShowingWithItsTextsAndCanAnswerIt) {
  std::vector<std::string> seen;
  // The dialog reports through the lost window's listener list, being derived from it, so one
  // listener sees both and the cast tells them apart.
  int lostListener = UINetStateLostWindow::onShown.Add([&](UINetStateLostWindow& w) {
    const bool isDialog = dynamic_cast<UINetStateDialogWindow*>(&w) != nullptr;
    seen.push_back((isDialog ? "dialog:" : "lost:") + w.text->text + "|" + w.btnText->text);
  });
  int tipListener = UINetStateDwnloadTipWindow::onShown.Add([&](UINetStateDwnloadTipWindow& w) {
    seen.push_back("tip:" + w.btnText->text);
    // Hides the tip while its Show call is still notifying listeners, so Show must not make it
    // visible again afterwards.
    w.btnOK->Click();
  });
  windows->ShowNetStateLost();
  windows->ShowLobbyNetLost(false);
  tip().Show();
  EXPECT_EQ(seen, (std::vector<std::string>{"lost:当前网络不可用，请检查网络再试|确认", "dialog:网络错误，请检查网络后重试|确定",
                                            "tip:确认"}));
  EXPECT_FALSE(tip().IsVisible());  // answered from inside the listener
  // The timeout dialog from the earlier call is still open at the same priority, so listeners hear
  // nothing and the list stays at three entries.
  windows->ShowLobbyNetLost(false);  // dropped: not shown, not reported
  EXPECT_EQ(seen.size(), 3u);
  // Both listeners write to the local list, which ends with this test while the static listener
  // lists live on.
  UINetStateLostWindow::onShown.Remove(lostListener);
  UINetStateDwnloadTipWindow::onShown.Remove(tipListener);
}

TEST_F(NetStateWindowTest, ReachabilityFollowsTheDeviceAndInTheLoginSceneTheWebRequestFlag) {
  struct Case {
    NetworkReach reach;
    int level;  // 0 none, 1 login, 2 lobby
    bool webReachable, expected;
  };
  // A device without a network is unreachable whatever the flag says. With one, the web request
  // flag counts only in the login scene: Carrier with a false flag is reachable at level 0 but not
  // at level 1.
  const Case cases[] = {
      {NetworkReach::None, 0, true, false},         {NetworkReach::Carrier, 0, false, true},
      {NetworkReach::LocalNetwork, 2, false, true}, {NetworkReach::Carrier, 1, true, true},
      {NetworkReach::Carrier, 1, false, false},     {NetworkReach::None, 1, true, false},
  };
  for (const Case& c : cases) {
    Application::SetNetworkReach(c.reach);
    ILevelStartor::instance = nullptr;
    if (c.level) Publish(c.level == 1, c.level == 2, false);
    lost().isWebrequestReachable = c.webReachable;
    EXPECT_EQ(lost().IsNetReachable(), c.expected) << static_cast<int>(c.reach) << " level " << c.level;
  }
}

TEST_F(NetStateWindowTest, AnUnwiredSetLogsInsteadOfCrashing) {
  // Attached by hand instead of loaded from the template, so its window pointers are all null.
  auto bare = SceneObject::Create("bare")->Attach<NetStateWindow>();
  EXPECT_FALSE(bare->IsNetStateDialogVisible());
  bare->ShowNetStateLost();
  bare->ShowLoginAssetDwnloadFailed(nullptr);
  bare->HideNetDialog();
  bare->HideNetStateLost();
  // Five calls but two messages: only the requests to show something report the missing window,
  // while the query and the hides pass over it silently.
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"NetStateWindow: the window netStateLost is not set",
                                                                   "NetStateWindow: the window netStateDialog is not set"}));
}

}  // namespace
