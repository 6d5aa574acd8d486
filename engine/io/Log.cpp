/*
 * Passes each log line to the registered sinks through Write, where all level functions end. The
 * sinks live in one process-wide list whose mutex stays held while they run, so lines from several
 * threads arrive one at a time. Write does not escape anything; callers run outside text through
 * LogSafe first.
 */
#include "engine/io/Log.h"

#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct SinkEntry {
  int id;
  Log::Sink sink;
};

struct Sinks {
  std::recursive_mutex mutex;  // a sink may log again (a test printing what it captured)
  std::vector<SinkEntry> entries;
  // Not reset by RemoveAllSinks, so an old id cannot remove a newer sink.
  int nextId = 1;
};

Sinks& GetSinks() {
  static Sinks sinks;
  return sinks;
}

}  // namespace

std::string LogSafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, so UTF-8 bytes from 0x80 up pass unchanged.
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        // High half first: 0x1b becomes "\x1b".
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    }
  }
  return out;
}

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Exception: return "EXCEPTION";
  }
  return "INFO";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::Exception(std::string_view text) { Write(LogLevel::Exception, text); }
void Log::Exception(const std::exception& e) { Write(LogLevel::Exception, e.what()); }

void Log::Write(LogLevel level, std::string_view text) {
  Sinks& sinks = GetSinks();
  std::lock_guard lock(sinks.mutex);
  // Copy: a sink may add or remove sinks while it runs.
  std::vector<SinkEntry> entries = sinks.entries;
  // A sink removed during this loop still gets the current line; one added starts with the next.
  for (auto& e : entries) e.sink(level, text);
}

int Log::AddSink(Sink sink) {
  Sinks& sinks = GetSinks();
  std::lock_guard lock(sinks.mutex);
  int id = sinks.nextId++;
  sinks.entries.push_back({id, std::move(sink)});
  return id;
}

// Waits while another thread is inside Write. An unknown id changes nothing.
void Log::RemoveSink(int id) {
  Sinks& sinks = GetSinks();
  std::lock_guard lock(sinks.mutex);
  std::erase_if(sinks.entries, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::RemoveAllSinks() {
  Sinks& sinks = GetSinks();
  std::lock_guard lock(sinks.mutex);
  sinks.entries.clear();
}

}  // namespace engine
