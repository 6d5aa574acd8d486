/*
 * Shows the network-state windows as text prompts and clicks their buttons for the user. Listeners
 * on the two onShown events call Present, which prints the window and stores it as the single
 * pending prompt, replacing one not yet answered. The click comes later, from Poll, and not while
 * the window is still being shown.
 */
#include "WindowPrompter.h"

#include <poll.h>
#include <unistd.h>

#include "Scripts/AOTScripts/UINetStateWindow/UINetStateDialogWindow.h"
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateDwnloadTipWindow.h"
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateLostWindow.h"
#include "engine/core/SceneObject.h"
#include "engine/player/Time.h"

namespace {
std::string LabelText(const engine::Ref<engine::Label>& label) { return label ? label->text : ""; }
std::string ButtonCaption(const engine::Ref<engine::Button>& button) {
  if (!button) return "";
  auto label = button->sceneObject().FindInChildren<engine::Label>(true);
  return label ? label->text : button->sceneObject().name();
}
}  // namespace

WindowPrompter::WindowPrompter(TerminalView& view, bool answerAtOnce) : view_(view), answerAtOnce_(answerAtOnce) {
  lostListener_ = Vantor::UINetStateLostWindow::onShown.Add([this](Vantor::UINetStateLostWindow& w) {
    auto* dialog = dynamic_cast<Vantor::UINetStateDialogWindow*>(&w);
    engine::Ref<engine::Button> cancel = dialog ? dialog->btnCancel : engine::Ref<engine::Button>();
    // A hidden cancel button is not offered: its caption becomes empty, and an answer of 2 falls
    // back to the first button.
    if (cancel && !cancel->sceneObject().activeSelf()) cancel.reset();
    Present(w, LabelText(w.text), w.btnOK, LabelText(w.btnText), cancel, ButtonCaption(cancel));
  });
  tipListener_ = Vantor::UINetStateDwnloadTipWindow::onShown.Add([this](Vantor::UINetStateDwnloadTipWindow& w) {
    Present(w, LabelText(w.text), w.btnOK, LabelText(w.btnText), {}, "");
  });
}

WindowPrompter::~WindowPrompter() {
  // The listeners capture this object, so they must not outlive it.
  Vantor::UINetStateLostWindow::onShown.Remove(lostListener_);
  Vantor::UINetStateDwnloadTipWindow::onShown.Remove(tipListener_);
}

void WindowPrompter::Present(engine::Component& window, const std::string& text, engine::Ref<engine::Button> first,
                             const std::string& firstCaption, engine::Ref<engine::Button> second,
                             const std::string& secondCaption) {
  std::string block = "┌ " + window.sceneObject().name() + ": " + text + "\n└ [1] " + firstCaption;
  if (second) block += "   [2] " + secondCaption;
  if (!answerAtOnce_) block += "   (type 1" + std::string(second ? " or 2" : "") + ", then Enter)";
  // A window shown again and again (a retry loop answered at once) is printed once every few
  // seconds, with how often it came back.
  const double now = engine::Time::realtimeSinceStartup();
  // lastBlockTime_ moves only when a block is printed. A window coming back every second is
  // printed at 0 s, counted at 1 s and 2 s, and printed again at 3 s after a line saying it was
  // shown 2 more times.
  if (block == lastBlock_ && now - lastBlockTime_ < 3.0) {
    ++repeats_;
  } else {
    if (repeats_ > 0) view_.Block("  (shown " + std::to_string(repeats_) + " more times)");
    view_.Block(block);
    lastBlock_ = block;
    lastBlockTime_ = now;
    repeats_ = 0;
  }
  // Set for an unprinted repeat too, or that window would get no answer.
  prompt_ = {engine::Ref<engine::Component>(&window), std::move(first), std::move(second)};
}

bool WindowPrompter::ReadAnswer(int& choice) {
  // Once standard input has ended nobody can type, so later prompts take the first button, as with
  // answerAtOnce_.
  if (answerAtOnce_ || inputEnded_) {
    choice = 1;
    return true;
  }
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  // The zero timeout makes the call return at once, so waiting for the user does not hold up the
  // frames. Characters typed so far stay in inputLine_ between calls until Enter completes the
  // line.
  while (::poll(&fd, 1, 0) > 0) {
    char c = 0;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n <= 0) {
      inputEnded_ = true;
      choice = 1;
      return true;
    }
    if (c != '\n') {
      inputLine_ += c;
      continue;
    }
    // Only a line that is exactly 2 picks the second button; an empty line or any other text
    // counts as 1.
    choice = inputLine_ == "2" ? 2 : 1;
    inputLine_.clear();
    return true;
  }
  return false;
}

void WindowPrompter::Poll() {
  if (!prompt_.window) return;
  if (!prompt_.window->sceneObject().activeSelf()) {  // closed by something else
    prompt_ = {};
    return;
  }
  int choice = 0;
  if (!ReadAnswer(choice)) return;
  engine::Ref<engine::Button> button = choice == 2 && prompt_.second ? prompt_.second : prompt_.first;
  // Cleared before the click, because the click may show another window at once, and the prompt
  // Present stores for it must survive.
  prompt_ = {};
  ++answered_;
  if (button) button->Click();
}
