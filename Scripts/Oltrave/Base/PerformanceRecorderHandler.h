#pragma once
// A scope around a timing mark: making it opens the mark, leaving the scope (or Dispose, once)
// closes the newest open mark.
#include <string>

namespace Vantor {

class PerformanceRecorderHandler {
 public:
  explicit PerformanceRecorderHandler(std::string name);
  ~PerformanceRecorderHandler();
  PerformanceRecorderHandler(const PerformanceRecorderHandler&) = delete;
  PerformanceRecorderHandler& operator=(const PerformanceRecorderHandler&) = delete;

  // Closes the mark now; the end of the scope then closes nothing more.
  void Dispose();

 private:
  bool disposed_ = false;
};

}  // namespace Vantor
