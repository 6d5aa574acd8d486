#pragma once
// The manager's own log lines, sent to the logger the game gave the manager, or to the engine log
// while there is none. Every line starts with "[kessa] "; control characters in it come out escaped.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "engine/kessa/Logger.h"

namespace kessa {

class ManagerLog {
 public:
  static void SetLogger(std::shared_ptr<Logger> logger);
  static const std::shared_ptr<Logger>& logger();

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Exception(const std::exception& exception);
};

}  // namespace kessa
