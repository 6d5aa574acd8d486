/*
 * Registers a sink with the engine's log and copies each line it receives into a vector, which the
 * queries scan in order of arrival. Text is compared whole, except in the two prefix queries.
 */
#include "LogCapture.h"

#include <algorithm>
#include <cstdio>

namespace testing_support {

LogCapture::LogCapture(bool echo) : echo_(echo) {
  // The sink holds this, so the object has to stay at one address and the destructor removes the
  // sink by its stored id. The text is copied because a string_view does not own its characters.
  sink_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
    if (echo_) std::fprintf(stderr, "[%s] %.*s\n", engine::LogLevelName(level).data(), int(text.size()), text.data());
  });
}

LogCapture::~LogCapture() { engine::Log::RemoveSink(sink_); }

std::vector<std::string> LogCapture::texts() const {
  std::vector<std::string> out;
  for (auto& l : lines_) out.push_back(l.text);
  return out;
}

std::vector<std::string> LogCapture::texts(engine::LogLevel level) const {
  std::vector<std::string> out;
  for (auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::Has(std::string_view text) const { return IndexOf(text) >= 0; }

bool LogCapture::Has(engine::LogLevel level, std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level && l.text == text; });
}

bool LogCapture::HasPrefix(std::string_view prefix) const { return CountPrefix(prefix) > 0; }

size_t LogCapture::Count(std::string_view text) const {
  return std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; });
}

size_t LogCapture::CountPrefix(std::string_view prefix) const {
  return std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text.starts_with(prefix); });
}

// A negative from counts as 0, and one past the end gives -1. With lines A, B, A, searching for A
// from 1 returns 2, so passing the previous index plus one checks order.
int LogCapture::IndexOf(std::string_view text, int from) const {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines_.size(); ++i)
    if (lines_[i].text == text) return static_cast<int>(i);
  return -1;
}

std::string LogCapture::Dump() const {
  std::string out;
  for (auto& l : lines_) out += std::string(engine::LogLevelName(l.level)) + " " + l.text + "\n";
  return out;
}

}  // namespace testing_support
