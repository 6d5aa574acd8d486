#include "engine/kessa/ManagerLog.h"

#include <stdexcept>

#include "engine/io/Log.h"

namespace kessa {
namespace {

// Never destroyed, like the manager's other state: nothing of the manager runs in the static
// teardown at exit, so no order between statics matters (the player shuts the manager down first).
std::shared_ptr<Logger>& Current() {
  static auto* logger = new std::shared_ptr<Logger>;
  return *logger;
}

// Manager lines carry names and texts from manifests and servers: no control character of theirs
// reaches the log as it is, so none can forge or hide a line.
std::string Line(std::string_view message) { return "[kessa] " + engine::LogSafe(message); }

}  // namespace

void ManagerLog::SetLogger(std::shared_ptr<Logger> logger) { Current() = std::move(logger); }
const std::shared_ptr<Logger>& ManagerLog::logger() { return Current(); }

void ManagerLog::Info(std::string_view message) {
  if (auto& logger = Current()) return logger->Log(Line(message));
  engine::Log::Info(Line(message));
}

void ManagerLog::Warning(std::string_view message) {
  if (auto& logger = Current()) return logger->Warning(Line(message));
  engine::Log::Warning(Line(message));
}

void ManagerLog::Error(std::string_view message) {
  if (auto& logger = Current()) return logger->Error(Line(message));
  engine::Log::Error(Line(message));
}

void ManagerLog::Exception(const std::exception& exception) {
  if (const std::string safe = engine::LogSafe(exception.what()); safe != exception.what())
    return Exception(std::runtime_error(safe));
  if (auto& logger = Current()) return logger->Exception(exception);
  engine::Log::Exception(exception);
}

}  // namespace kessa
