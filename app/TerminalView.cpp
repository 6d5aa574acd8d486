#include "TerminalView.h"

#include <cmath>

void TerminalView::Line(engine::LogLevel level, std::string_view text) {
  const bool important = level == engine::LogLevel::Error || level == engine::LogLevel::Exception;
  if (quiet_ && !important) return;
  ClearBar();
  std::fprintf(err_, "%s %.*s\n", engine::LogLevelName(level).data(), int(text.size()), text.data());
  DrawBar();
}

void TerminalView::Bar(float value, std::string_view text) {
  std::string plain = PlainText(text);
  // Redraw only on a visible change: a terminal is slow next to a frame.
  if (std::fabs(value - value_) < 0.001f && plain == text_) return;
  value_ = value;
  text_ = std::move(plain);
  if (!interactive_) return;
  DrawBar();
}

void TerminalView::Block(std::string_view text) {
  ClearBar();
  std::fprintf(out_, "%.*s\n", int(text.size()), text.data());
  std::fflush(out_);
  DrawBar();
}

void TerminalView::Finish() {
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
  int filled = int(std::lround(value_ * width));
  std::string bar(size_t(filled), '#');
  bar.append(size_t(width - filled), '-');
  std::fprintf(out_, "\r\033[2K[%s] %3d%% %s", bar.c_str(), int(std::lround(value_ * 100)), text_.c_str());
  std::fflush(out_);
  barShown_ = true;
}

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
