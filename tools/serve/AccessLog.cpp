/*
 * Appends one formatted line per request to a file that the log owns from Open until its
 * destructor closes it. Write formats through Line before it takes the lock, so threads wait for
 * each other only during the write and the flush.
 */
#include "AccessLog.h"

#include <fmt/format.h>
#include <time.h>

#include "engine/io/Log.h"

std::unique_ptr<AccessLog> AccessLog::Open(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) return nullptr;
  return std::unique_ptr<AccessLog>(new AccessLog(file));
}

AccessLog::~AccessLog() { std::fclose(file_); }

std::string AccessLog::Line(Clock::time_point arrived, const std::string& method,
                            const std::string& path, int status, uint64_t bytes) {
  const auto since = arrived.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // The remainder keeps the part below a second: 49123 ms gives 123, beside the 49 whole seconds
  // above.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  // tm counts years from 1900 and months from 0, hence the two additions.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z {} {} {} {}\n", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis,
                     engine::LogSafe(method), engine::LogSafe(path), status, bytes);
}

void AccessLog::Write(Clock::time_point arrived, const std::string& method,
                      const std::string& path, int status, uint64_t bytes) {
  const std::string line = Line(arrived, method, path, status, bytes);
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}
