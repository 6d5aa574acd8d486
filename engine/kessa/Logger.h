#pragma once
// Where the package manager writes its diagnostics. The game supplies one when it sets the manager
// up; information lines go to Log, problems to Warning and Error, caught exceptions to Exception.
#include <exception>
#include <string_view>

namespace kessa {

class Logger {
 public:
  virtual ~Logger() = default;
  virtual void Log(std::string_view message) = 0;
  virtual void Warning(std::string_view message) = 0;
  virtual void Error(std::string_view message) = 0;
  virtual void Exception(const std::exception& exception) = 0;
};

}  // namespace kessa
