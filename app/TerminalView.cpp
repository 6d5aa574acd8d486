/*
 * Shares the terminal between scrolling text and a progress bar that is rewritten in place. Log
 * lines and blocks go through Print, which takes the bar down, writes and draws it again. Line,
 * Bar, Block and Finish lock the mutex; the helpers they call rely on that and must not lock it
 * again, because std::mutex is not recursive.
 */
#include "TerminalView.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/player/Time.h"

void TerminalView::Line(engine::LogLevel level, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool important = level == engine::LogLevel::Error || level == engine::LogLevel::Exception;
  // A line dropped here does not end a run of repeats, since nothing was printed in between.
  if (quiet_ && !important) return;
  std::string line = std::string(engine::LogLevelName(level)) + " " + std::string(text);
  const double now = engine::Time::realtimeSinceStartup();
  if (!runLine_.empty() && line == runLine_) {
    ++repeats_;
    if (now - notedAt_ >= kRepeatNoteSeconds) {
      NoteRepeats();
      notedAt_ = now;
    }
    return;
  }
  EndRun();
  Print(err_, line);
  runLine_ = std::move(line);
  notedAt_ = now;
}

// The count so far, so each note of a long run tells the whole of it.
void TerminalView::NoteRepeats() {
  Print(err_, repeats_ == 1 ? std::string("(the line above repeated 1 time)")
                            : fmt::format("(the line above repeated {} times)", repeats_));
  noted_ = repeats_;
}

void TerminalView::EndRun() {
  // Tells only what the last note left out: with 7 repeats, 5 of them noted, one more note says 7.
  if (repeats_ > noted_) NoteRepeats();
  runLine_.clear();
  repeats_ = noted_ = 0;
}

void TerminalView::Print(std::FILE* file, std::string_view text) {
  ClearBar();
  // The length is passed along because a string_view need not end in a null character.
  std::fprintf(file, "%.*s\n", int(text.size()), text.data());
  std::fflush(file);
  DrawBar();
}

void TerminalView::Bar(float value, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string plain = PlainText(text);
  // Redraw only on a visible change: a terminal is slow next to a frame.
  if (std::fabs(value - value_) < 0.001f && plain == text_) return;
  value_ = value;
  text_ = std::move(plain);
  // Value and text are stored even when no bar is drawn, so that Finish can print the last state.
  if (!interactive_) return;
  DrawBar();
}

void TerminalView::Block(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  EndRun();  // what follows is below the block, no longer below the repeated line
  Print(out_, text);
}

void TerminalView::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  EndRun();
  if (!interactive_ && value_ >= 0) std::fprintf(out_, "[bar %3d%%] %s\n", int(std::lround(value_ * 100)), text_.c_str());
  if (barShown_) std::fprintf(out_, "\n");
  barShown_ = false;
  std::fflush(out_);
}

void TerminalView::ClearBar() {
  if (!barShown_) return;
  std::fprintf(out_, "\r\033[2K");
  barShown_ = false;
}

void TerminalView::DrawBar() {
  if (!interactive_ || value_ < 0) return;
  const int width = 30;
  // Expects a value of at most 1, so that the remainder is not negative: 0.5 gives 15 marks and 15
  // dashes.
  int filled = int(std::lround(value_ * width));
  std::string bar(size_t(filled), '#');
  bar.append(size_t(width - filled), '-');
  std::fprintf(out_, "\r\033[2K[%s] %3d%% %s", bar.c_str(), int(std::lround(value_ * 100)), text_.c_str());
  std::fflush(out_);
  barShown_ = true;
}

// Drops whatever stands between angle brackets: "<b>50%</b>" becomes "50%". A tag that is never
// closed swallows the rest of the text, while a lone closing bracket is kept.
std::string PlainText(std::string_view rich) {
  std::string out;
  bool inTag = false;
  for (char c : rich) {
    if (c == '<') inTag = true;
    else if (c == '>' && inTag) inTag = false;
    else if (!inTag) out += c;
  }
  return out;
}
