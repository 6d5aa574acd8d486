#pragma once
// What the player shows in a terminal: the loading bar with its text line, log lines above it, and
// the network-state windows as prompts. A run of identical log lines shows as its first line and
// "(the line above repeated N times)" when the run ends, and every 10 s while it goes on (the log
// file, written by its own sink, keeps every line).
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/io/Log.h"

class TerminalView {
 public:
  // Lines go to err, the bar and the blocks to out (standard error and output in the player).
  TerminalView(bool quiet, bool interactive, std::FILE* out, std::FILE* err)
      : quiet_(quiet), interactive_(interactive), out_(out), err_(err) {}

  static constexpr double kRepeatNoteSeconds = 10;

  // A log line, printed above the bar (errors and exceptions even when quiet).
  void Line(engine::LogLevel level, std::string_view text);
  // Redraws the bar when its value or text changed.
  void Bar(float value, std::string_view text);
  // Prints a message block (a window, the final summary) above the bar.
  void Block(std::string_view text);
  void Finish();

 private:
  void Print(std::FILE* file, std::string_view text);
  void NoteRepeats();
  void EndRun();
  void ClearBar();
  void DrawBar();
  // Log lines come on whatever thread logs (a flusher's or a worker's warning), the bar and the
  // blocks on the main thread: one at a time.
  std::mutex mutex_;
  bool quiet_;
  bool interactive_;
  std::FILE* out_;
  std::FILE* err_;
  bool barShown_ = false;
  float value_ = -1;
  std::string text_;
  std::string runLine_;   // the last line printed, while lines equal to it keep coming
  long long repeats_ = 0;  // how often it came again
  long long noted_ = 0;    // how many of those a note has told
  double notedAt_ = 0;     // when the run began or was last noted (the player's clock)
};

// Strips the label's rich-text tags ("<Color=#FDE6BB>...</Color>") for the terminal.
std::string PlainText(std::string_view richText);
