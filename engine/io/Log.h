#pragma once
// The log console: four levels, any number of sinks. Every log line of the platform and the system
// goes through here; tests add a capturing sink and assert exact lines.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error, Exception };

// "INFO", "WARNING", "ERROR", "EXCEPTION".
std::string_view LogLevelName(LogLevel level);

// Outside text (a name from a catalog, a manifest, a server or a preference) made safe to put in a log
// line: control characters come out escaped ("\n" as the two characters \ and n, others as \xNN), so
// such text can never start a line of its own or hide part of one.
std::string LogSafe(std::string_view text);

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Exception(std::string_view text);
  static void Exception(const std::exception& e);
  static void Write(LogLevel level, std::string_view text);

  // Sinks are called in the order they were added. Safe to call from any thread.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  static void RemoveAllSinks();
};

}  // namespace engine
