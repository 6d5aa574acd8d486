#include "Scripts/Oltrave/Base/PerformanceRecorder.h"

#include <charconv>

#include "Scripts/Oltrave/Base/PerformanceRecorderHandler.h"
#include "engine/io/Log.h"
#include "engine/player/Time.h"

namespace Vantor {
namespace {
float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }
}  // namespace

std::vector<PerformanceRecorder::Info>& PerformanceRecorder::mInfoStack() {
  static std::vector<Info> stack;
  return stack;
}

void PerformanceRecorder::Begin(std::string msg) { mInfoStack().push_back({std::move(msg), Now()}); }

float PerformanceRecorder::End() {
  auto& stack = mInfoStack();
  if (stack.empty()) {
    engine::Log::Error("PerformanceRecorder begin end not pair");
    return 0;
  }
  Info info = std::move(stack.back());
  stack.pop_back();
  const float seconds = Now() - info.beginTime;
  engine::Log::Info(FormatLine(stack.size(), info.msg, seconds));
  return seconds;
}

PerformanceRecorderHandler PerformanceRecorder::BeginUsing(std::string msg) {
  return PerformanceRecorderHandler(std::move(msg));
}

std::string PerformanceRecorder::FormatLine(size_t depth, const std::string& label, float seconds) {
  char number[32];
  auto result = std::to_chars(number, number + sizeof number, seconds);
  std::string line = "[performance]";
  line.append(depth, '\t');
  line += ' ';
  line += label;
  line += ' ';
  line.append(number, result.ptr);
  return line;
}

}  // namespace Vantor
