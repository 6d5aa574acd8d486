#pragma once
// Watches the start scene for the player: mirrors the loading bar to the terminal, delivers SDK
// messages from the command line once the root object exists, tells the window prompter when the
// start-up moves on to another step, and tells when the start-up is over.
#include <string>
#include <vector>

#include "PlayerOptions.h"
#include "TerminalView.h"
#include "WindowPrompter.h"
#include "engine/core/Object.h"

namespace Vantor {
class AOT_Start;
}

class StartWatch {
 public:
  StartWatch(const PlayerOptions& options, TerminalView& view);
  // Called before every frame; true once the start-up is over: the start routine ended without an
  // entry, or the entry ran and the logic module has moved on from the start scene (or a few seconds
  // have passed, if it stays).
  bool Poll();
  // Exit code once the loop is over (ended: Poll said so, rather than the time limit): 0 once the
  // logic module's entry has run, whatever came after it; 3 when the limit came first; 1 otherwise.
  int Result(bool ended) const;
  std::string Summary(bool ended) const;

 private:
  void DeliverSdkMessages();
  void ShowBar();
  void FollowStage(const std::string& barText);
  bool EntryRan() const;
  bool Settled() const;
  const PlayerOptions& options_;
  TerminalView& view_;
  engine::Ref<Vantor::AOT_Start> start_;
  WindowPrompter windows_;
  std::vector<std::string> pendingSdk_;
  std::string stage_;  // the bar's text without its figures: which step the start-up is at
  bool started_ = false;
  double entryTime_ = -1;
  long long entryFrame_ = -1;  // frames run up to and including the one that called the entry
};
