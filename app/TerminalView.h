#pragma once
// What the player shows in a terminal: the loading bar with its text line, log lines above it, and
// the network-state windows as prompts.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/io/Log.h"

class TerminalView {
 public:
  // Lines go to err, the bar and the blocks to out (standard error and output in the player).
  TerminalView(bool quiet, bool interactive, std::FILE* out, std::FILE* err)
      : quiet_(quiet), interactive_(interactive), out_(out), err_(err) {}

  // A log line, printed above the bar (errors and exceptions even when quiet).
  void Line(engine::LogLevel level, std::string_view text);
  // Redraws the bar when its value or text changed.
  void Bar(float value, std::string_view text);
  // Prints a message block (a window, the final summary) above the bar.
  void Block(std::string_view text);
  void Finish();

 private:
  void ClearBar();
  void DrawBar();
  bool quiet_;
  bool interactive_;
  std::FILE* out_;
  std::FILE* err_;
  bool barShown_ = false;
  float value_ = -1;
  std::string text_;
};

// Strips the label's rich-text tags ("<Color=#FDE6BB>...</Color>") for the terminal.
std::string PlainText(std::string_view richText);
