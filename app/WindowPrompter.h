#pragma once
// Shows the network-state windows in the terminal as prompts and answers them: at once with --yes,
// otherwise from a line typed on standard input ("1" or Enter for the first button, "2" for the
// second). Input that has ended answers the first button, so a piped run never hangs.
#include <memory>
#include <string>

#include "TerminalView.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"

class WindowPrompter {
 public:
  WindowPrompter(TerminalView& view, bool answerAtOnce);
  ~WindowPrompter();
  // Called every frame: answers the pending prompt when an answer is there.
  void Poll();
  int answered() const { return answered_; }

 private:
  struct Prompt {
    engine::Ref<engine::Component> window;
    engine::Ref<engine::Button> first;
    engine::Ref<engine::Button> second;
  };
  void Present(engine::Component& window, const std::string& text, engine::Ref<engine::Button> first,
               const std::string& firstCaption, engine::Ref<engine::Button> second, const std::string& secondCaption);
  bool ReadAnswer(int& choice);

  TerminalView& view_;
  bool answerAtOnce_;
  bool inputEnded_ = false;
  std::string inputLine_;
  std::string lastBlock_;
  double lastBlockTime_ = -1e9;
  int repeats_ = 0;
  Prompt prompt_;
  int answered_ = 0;
  int lostListener_ = 0;
  int tipListener_ = 0;
};
