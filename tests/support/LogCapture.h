#pragma once
// Captures every log line while alive, so tests can assert exact lines and their levels.
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Log.h"

namespace testing_support {

struct LogLine {
  engine::LogLevel level;
  std::string text;
};

class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  std::vector<std::string> texts() const;
  std::vector<std::string> texts(engine::LogLevel level) const;
  bool Has(std::string_view text) const;
  bool Has(engine::LogLevel level, std::string_view text) const;
  bool HasPrefix(std::string_view prefix) const;
  size_t Count(std::string_view text) const;
  size_t CountPrefix(std::string_view prefix) const;
  // Index of the first line equal to text at or after from; -1 when absent.
  int IndexOf(std::string_view text, int from = 0) const;
  void Clear() { lines_.clear(); }
  std::string Dump() const;

 private:
  int sink_;
  bool echo_;
  std::vector<LogLine> lines_;
};

}  // namespace testing_support
