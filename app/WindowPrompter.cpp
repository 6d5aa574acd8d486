#include "WindowPrompter.h"

#include <fmt/format.h>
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

WindowPrompter::WindowPrompter(TerminalView& view, bool answerAtOnce, int input)
    : view_(view), answerAtOnce_(answerAtOnce), input_(input) {
  lostListener_ = Vantor::UINetStateLostWindow::onShown.Add([this](Vantor::UINetStateLostWindow& w) {
    auto* dialog = dynamic_cast<Vantor::UINetStateDialogWindow*>(&w);
    engine::Ref<engine::Button> cancel = dialog ? dialog->btnCancel : engine::Ref<engine::Button>();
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
  std::string key = "┌ " + window.sceneObject().name() + ": " + text + "\n└ [1] " + firstCaption;
  if (second) key += "   [2] " + secondCaption;
  // The same window announced again while its prompt waits is still the same showing.
  if (prompt_.window && prompt_.window.get() == &window && prompt_.key == key) return;
  prompt_ = {engine::Ref<engine::Component>(&window), std::move(first), std::move(second), key, -1};
  view_.Block(Automatic() ? key : key + "   (type 1" + std::string(prompt_.second ? " or 2" : "") + ", then Enter)");
}

void WindowPrompter::Pace() {
  const double wait = pacer_.Shown(prompt_.key);
  prompt_.answerAt = engine::Time::realtimeSinceStartup() + wait;
  view_.Block(fmt::format("  (answered [1] automatically in {:g} s)", wait));
}

bool WindowPrompter::ReadTyped(int& choice) {
  pollfd fd{input_, POLLIN, 0};
  while (::poll(&fd, 1, 0) > 0) {
    char c = 0;
    if (::read(input_, &c, 1) <= 0) {
      inputEnded_ = true;
      return false;
    }
    if (c != '\n') {
      inputLine_ += c;
      continue;
    }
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
  if (!Automatic() && ReadTyped(choice)) return Answer(choice);
  if (!Automatic()) return;  // a person has not answered yet
  if (prompt_.answerAt < 0) Pace();
  if (engine::Time::realtimeSinceStartup() >= prompt_.answerAt) Answer(1);
}

void WindowPrompter::Answer(int choice) {
  engine::Ref<engine::Button> button = choice == 2 && prompt_.second ? prompt_.second : prompt_.first;
  prompt_ = {};
  ++answered_;
  if (button) button->Click();
}
