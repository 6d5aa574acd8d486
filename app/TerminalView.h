#pragma once
// What the player shows in a terminal: the loading bar with its text line, log lines above it, and
// the network-state windows as prompts.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/io/Log.h"

class TerminalView {
 public:
  TerminalView(bool quiet, bool interactive) : quiet_(quiet), interactive_(interactive) {}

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
  bool barShown_ = false;
  float value_ = -1;
  std::string text_;
};

// Strips the label's rich-text tags ("<Color=#FDE6BB>...</Color>") for the terminal.
std::string PlainText(std::string_view richText);
