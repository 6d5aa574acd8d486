#pragma once
// Shows the network-state windows in the terminal as prompts and answers them: from a line typed on
// the input ("1" or Enter for the first button, "2" for the second), taken at once; or automatically
// (--yes, or input that has ended, so a piped run never hangs), with the first button after a wait
// that grows while the same window keeps coming back (AnswerPacer).
#include <string>

#include "AnswerPacer.h"
#include "TerminalView.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"

class WindowPrompter {
 public:
  // input: where typed answers come from (standard input in the player); unread with answerAtOnce.
  WindowPrompter(TerminalView& view, bool answerAtOnce, int input);
  ~WindowPrompter();
  WindowPrompter(const WindowPrompter&) = delete;
  WindowPrompter& operator=(const WindowPrompter&) = delete;

  // Called every frame: answers the pending prompt when an answer is there.
  void Poll();
  // The start-up has moved on: the next automatic answer waits the first step again.
  void StartUpMovedOn() { pacer_.MovedOn(); }
  int answered() const { return answered_; }

 private:
  struct Prompt {
    engine::Ref<engine::Component> window;
    engine::Ref<engine::Button> first;
    engine::Ref<engine::Button> second;
    std::string key;        // the window's name, text and captions
    double answerAt = -1;   // when the automatic answer confirms it; -1 while not paced
  };
  void Present(engine::Component& window, const std::string& text, engine::Ref<engine::Button> first,
               const std::string& firstCaption, engine::Ref<engine::Button> second, const std::string& secondCaption);
  bool Automatic() const { return answerAtOnce_ || inputEnded_; }
  void Pace();
  bool ReadTyped(int& choice);
  void Answer(int choice);

  TerminalView& view_;
  bool answerAtOnce_;
  int input_;
  bool inputEnded_ = false;
  std::string inputLine_;
  AnswerPacer pacer_;
  Prompt prompt_;
  int answered_ = 0;
  int lostListener_ = 0;
  int tipListener_ = 0;
};
