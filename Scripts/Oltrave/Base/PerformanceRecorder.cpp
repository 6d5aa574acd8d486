/*
 * Times nested sections of code and logs a line for each. Begin pushes a label and start time on
 * one shared stack; End pops the newest entry, whatever its label, so sections must close in
 * reverse order of opening. FormatLine turns the remaining depth into tabs and FloatText writes
 * the seconds.
 */
#include "Scripts/Oltrave/Base/PerformanceRecorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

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
  // An End without a Begin is logged and returns 0, leaving the stack as it was.
  if (stack.empty()) {
    engine::Log::Error("PerformanceRecorder begin end not pair");
    return 0;
  }
  Info info = std::move(stack.back());
  stack.pop_back();
  const float seconds = Now() - info.beginTime;
  // The entry is already popped, so an outermost section gets no tab and one directly inside it
  // gets one.
  engine::Log::Info(FormatLine(stack.size(), info.msg, seconds));
  return seconds;
}

PerformanceRecorderHandler PerformanceRecorder::BeginUsing(std::string msg) {
  return PerformanceRecorderHandler(std::move(msg));
}

std::string PerformanceRecorder::FormatLine(size_t depth, const std::string& label, float seconds) {
  std::string line = "[performance]";
  line.append(depth, '\t');
  line += ' ';
  line += label;
  line += ' ';
  line += FloatText(seconds);
  return line;
}

// The shortest digits that read back to the same float, then positional unless the value is below
// 0.0001 or has more integer digits than the larger of 9 and the digit count: "0.0001", "123.5",
// "6.4413995E-05", "1E+09".
std::string PerformanceRecorder::FloatText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, size_t(result.ptr - buffer));
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // std::from_chars does not accept a leading plus sign, so it is skipped; a minus is left for it
  // to read.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  // For 123.5 the text is 1.235e+02: digits "1235", exponent 2 and scale 3, so the last return
  // puts the point after "123".
  const int scale = exponent + 1;  // digits before the decimal point
  const int count = int(digits.size());
  if (scale > std::max(9, count) || scale < -3) {
    out += digits[0];
    if (count > 1) out += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    out += exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) out += '0';
    return out + std::to_string(magnitude);
  }
  // For 0.0001 the exponent is -4 and the scale -3, which puts three zeros between the point and
  // the digit.
  if (scale <= 0) return out + "0." + std::string(size_t(-scale), '0') + digits;
  // For 1200 the digits are "12" and the scale is 4, so two zeros are appended.
  if (scale >= count) return out + digits + std::string(size_t(scale - count), '0');
  return out + digits.substr(0, size_t(scale)) + "." + digits.substr(size_t(scale));
}

}  // namespace Vantor
