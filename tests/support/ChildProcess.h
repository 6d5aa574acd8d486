#pragma once
// A program run by a test as a child process: stdin from /dev/null, stdout and stderr to a file,
// no inherited descriptors, killed when the test process dies (whatever ends it) and stopped by
// the destructor (SIGTERM, then SIGKILL), so nothing keeps running after a test.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] with these arguments; false when fork fails.
  bool Start(const std::vector<std::string>& argv, const std::filesystem::path& outputFile);
  // True while the child runs; reaps it once it has ended.
  bool Running();
  int ExitStatus() const { return exitStatus_; }  // wait status, once ended
  void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
  pid_t pid() const { return pid_; }

 private:
  bool WaitForExit(std::chrono::steady_clock::duration limit);

  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

}  // namespace testing_support
