#pragma once
// Nested timing marks for the log: Begin opens a mark, End closes the newest one and logs its label
// and duration, indented by one tab per mark still open. Main thread only.
#include <string>
#include <vector>

namespace Vantor {

class PerformanceRecorderHandler;

class PerformanceRecorder {
 public:
  static void Begin(std::string msg);
  // Duration of the closed mark in seconds; 0 (and an error line) when no mark is open.
  static float End();
  // Opens a mark that closes when the returned scope ends.
  static PerformanceRecorderHandler BeginUsing(std::string msg);

  // "[performance]{indent} {label} {seconds}", the seconds in the runtime's default float text.
  static std::string FormatLine(size_t depth, const std::string& label, float seconds);
  // The runtime's default text of a 32-bit float (shortest round-trip digits; "E" form for very
  // small or very large values).
  static std::string FloatText(float value);

 private:
  struct Info {
    std::string msg;
    float beginTime;
  };
  static std::vector<Info>& mInfoStack();
};

}  // namespace Vantor
