#pragma once
// Shared helpers of the hot-update tests: the fixture modules' bytes, a capture of log lines and
// a look at the process's memory map.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/Log.h"

namespace hotupdate_test {

inline std::vector<uint8_t> ReadModule(const char* path) {
  auto bytes = engine::files::ReadBytes(path);
  if (!bytes) ADD_FAILURE() << "missing fixture module " << path;
  return bytes.value_or(std::vector<uint8_t>{});
}

inline std::vector<uint8_t> SampleBytes() { return ReadModule(HOTUPDATE_SAMPLE_MODULE); }

// Log lines as "LEVEL text", captured while the object lives.
class LogCapture {
 public:
  LogCapture()
      : id_(engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
          lines_.push_back(std::string(engine::LogLevelName(level)) + " " + std::string(text));
        })) {}
  ~LogCapture() { engine::Log::RemoveSink(id_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  int id_;
  std::vector<std::string> lines_;
};

inline std::vector<std::string> MapLines() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> lines;
  for (std::string line; std::getline(maps, line);) lines.push_back(line);
  return lines;
}

inline size_t CountMapLines(std::string_view needle) {
  size_t count = 0;
  for (const std::string& line : MapLines()) count += line.find(needle) != std::string::npos;
  return count;
}

}  // namespace hotupdate_test
