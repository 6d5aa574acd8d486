/*
 * Starts, watches and ends one child process. pid_ is above zero only while a child is unreaped;
 * Running resets it to -1 after reaping, and WaitForExit and Stop rely on that.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace testing_support {

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& outputFile) {
  // One object holds one child, so an earlier one is ended first.
  Stop();
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::string output = outputFile.string();
  pid_t parent = ::getpid();

  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid > 0) {
    pid_ = pid;
    exitStatus_ = -1;
    return true;
  }
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal would come; a changed parent id
  // shows this, and the child quits.
  if (::getppid() != parent) ::_exit(127);
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in >= 0) ::dup2(in, 0);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  ::close_range(3, ~0u, 0);  // no socket of a test server may outlive its owner inside the child
  ::execv(args[0], args.data());
  ::_exit(127);
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // With WNOHANG, 0 means still running; the pid means ended and reaped.
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  exitStatus_ = done == pid_ ? status : -1;
  pid_ = -1;
  return false;
}

bool ChildProcess::WaitForExit(std::chrono::steady_clock::duration limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
  // A pid of -1 must not reach kill, where it addresses every process the caller may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (WaitForExit(grace)) return;
  ::kill(pid_, SIGKILL);
  WaitForExit(std::chrono::seconds(5));
}

}  // namespace testing_support
