/*
 * Runs shell commands and collects their output and exit code; RunTool builds a command line for
 * RunShell.
 */
#include "Command.h"

#include <sys/wait.h>

#include <cstdio>

namespace testing_support {

CommandOutcome RunShell(const std::string& command) {
  CommandOutcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
  // Called after the output is read to its end, so the command cannot block on a full pipe.
  const int status = ::pclose(pipe);
  // A command ended by a signal keeps exitCode at -1.
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

CommandOutcome RunTool(const std::string& tool, const std::string& arguments) {
  return RunShell(std::string(VANTOR_BINARY_DIR) + "/bin/" + tool + " " + arguments + " 2>&1");
}

std::string ShellQuoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace testing_support
