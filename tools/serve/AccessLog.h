#pragma once
// The server's access log: one line per answered request, appended and flushed at once so a team
// can follow what players fetch while they fetch it:
//   2027-01-01T18:03:49.123Z GET /debug/android/1.0.0/PackageManifest_CSharpPackage.version 200 5
// (the request's arrival time in UTC, method, path with control characters escaped, status, body
// bytes sent). Lines come from every worker thread; a lock keeps each line whole.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

class AccessLog {
 public:
  using Clock = std::chrono::system_clock;

  // nullptr when the file cannot be opened for appending.
  static std::unique_ptr<AccessLog> Open(const std::filesystem::path& path);
  ~AccessLog();

  void Write(Clock::time_point arrived, const std::string& method, const std::string& path,
             int status, uint64_t bytes);

  static std::string Line(Clock::time_point arrived, const std::string& method,
                          const std::string& path, int status, uint64_t bytes);

 private:
  explicit AccessLog(std::FILE* file) : file_(file) {}

  std::mutex mutex_;
  std::FILE* file_;
};
