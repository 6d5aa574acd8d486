#pragma once
// Runs a built tool of this project (build/<preset>/bin/<tool>) through the shell and keeps its exit
// code and its output, standard output and standard error together.
#include <filesystem>
#include <string>

namespace testing_support {

struct CommandOutcome {
  int exitCode = -1;
  std::string output;
};

// Runs a whole shell command line; the caller redirects standard error where it wants it.
CommandOutcome RunShell(const std::string& command);
CommandOutcome RunTool(const std::string& tool, const std::string& arguments);
// A path in single quotes for a shell command line.
std::string ShellQuoted(const std::filesystem::path& path);

}  // namespace testing_support
