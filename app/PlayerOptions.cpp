/*
 * Turns the command line into PlayerOptions. The default folders are set first, two from the
 * executable's location and one from the working folder, and options overwrite them. Arguments are
 * read from left to right, and the first bad one ends the parse with its reason in error, which
 * the caller must pass in empty.
 */
#include "PlayerOptions.h"

#include <charconv>
#include <unistd.h>

namespace {

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link to the running binary cannot be read, the working folder stands in.
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

bool ParseNumber(const std::string& text, double& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed: 60 passes, while 60x stops at the x and is refused, as is an
  // empty text.
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

std::string PlayerUsage() {
  return "usage: vantor-player [--resources DIR] [--streaming DIR] [--data DIR] [--offline] [--yes]\n"
         "                     [--fps N] [--max-seconds N] [--log FILE] [--quiet] [--sdk-message TEXT]\n"
         "                     [--report-frames] [--trace-routines]\n";
}

std::optional<PlayerOptions> ParsePlayerOptions(int argc, char** argv, std::string& error) {
  PlayerOptions o;
  // The build folder holds the demo: its resources through the link to the source tree's demo/
  // folder, and the shipped files of the content that `make demo` generates.
  const auto build = ExecutableFolder().parent_path();
  // For an executable in /work/build/app, build is /work/build.
  o.resources = build / "demo-src" / "resources";
  o.streaming = build / "demo-content" / "shipped";
  o.data = std::filesystem::current_path() / "player-data";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument whatever it looks like, so --log --quiet names the log file --quiet.
    // The captured index moves on, which keeps the loop from reading the value as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--offline") o.offline = true;
    else if (arg == "--yes") o.yes = true;
    else if (arg == "--quiet") o.quiet = true;
    else if (arg == "--report-frames") o.reportFrames = true;
    else if (arg == "--trace-routines") o.traceRoutines = true;
    else if (arg == "--resources" && value(v)) o.resources = v;
    else if (arg == "--streaming" && value(v)) o.streaming = v;
    else if (arg == "--data" && value(v)) o.data = v;
    else if (arg == "--log" && value(v)) o.logFile = v;
    else if (arg == "--scene" && value(v)) o.scene = v;
    else if (arg == "--sdk-message" && value(v)) o.sdkMessages.push_back(v);
    else if (arg == "--fps" && value(v)) {
      if (!ParseNumber(v, o.fps) || o.fps <= 0) error = "--fps needs a positive number";
    } else if (arg == "--max-seconds" && value(v)) {
      if (!ParseNumber(v, o.maxSeconds) || o.maxSeconds < 0) error = "--max-seconds needs a number of seconds";
    } else if (error.empty()) {
      // An option whose value is missing also falls through the chain to this last branch; the
      // check on error keeps its own message.
      error = "unknown option " + arg;
    }
    if (!error.empty()) return std::nullopt;
  }
  return o;
}
