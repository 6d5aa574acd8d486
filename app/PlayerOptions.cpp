/*
 * Turns the command line into a PlayerOptions value. The default folders are filled in first, the
 * arguments are then read from left to right, and the folders named by the user are checked last.
 * A non-empty error string is also the signal that ends the parse, so the caller has to pass it in
 * empty.
 */
#include "PlayerOptions.h"

#include <charconv>
#include <unistd.h>

namespace {

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  // On Linux this link leads to the running executable whatever the working directory is. If it
  // cannot be read, the working directory stands in for the executable's folder.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

// The whole text has to be a number: "60" passes, while "60fps" stops at the f and is refused.
// Empty text fails too, and so does a leading space or plus sign, which from_chars does not skip.
bool ParseNumber(const std::string& text, double& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool FolderExists(const std::filesystem::path& folder, const std::string& option, std::string& error) {
  std::error_code ec;
  // The error_code overload does not throw, so a path that cannot be examined is reported like a
  // missing one. A regular file is refused as well.
  if (std::filesystem::is_directory(folder, ec)) return true;
  error = option + ": the folder " + folder.string() + " does not exist";
  return false;
}

}  // namespace

std::string PlayerUsage() {
  // The exit codes 0, 1 and 3 listed at the end have to agree with what StartWatch::Result
  // returns.
  return "usage: vantor-player [--resources DIR] [--streaming DIR] [--data DIR] [--offline] [--yes]\n"
         "                     [--fps N] [--max-seconds N] [--log FILE] [--quiet] [--sdk-message TEXT]\n"
         "                     [--report-frames] [--trace-routines] [--help]\n"
         "Runs the start scene headless: the loading bar in the terminal, the network-state windows as\n"
         "prompts (type 1 or 2, then Enter), until the logic module's entry has run.\n"
         "  --resources DIR     built-in resources, its \"cdn\" text naming the content server\n"
         "                      (default: the demo's, beside the build)\n"
         "  --streaming DIR     the shipped files (default: those of the demo content, beside the build)\n"
         "  --data DIR          the writable data folder, one player at a time (default: ./player-data)\n"
         "  --offline           the device has no network\n"
         "  --yes               answer every window with its first button, after a wait that grows while\n"
         "                      the same window comes back (as when the input has ended)\n"
         "  --fps N             frames per second at most (60)\n"
         "  --max-seconds N     stop after N seconds (0: no limit)\n"
         "  --log FILE          every log line to FILE as well\n"
         "  --quiet             only errors in the terminal\n"
         "  --sdk-message TEXT  deliver TEXT to the root object as an SDK message, once it exists\n"
         "  --report-frames     also tell the frame in which the entry ran\n"
         "  --trace-routines    log every routine's waits and resumptions with their frame\n"
         "  --help, -h          print this and exit\n"
         "Exit: 0 the entry has run, 1 a fatal error, 2 a usage error, 3 the time limit came first.\n";
}

std::optional<PlayerOptions> ParsePlayerOptions(int argc, char** argv, std::string& error) {
  PlayerOptions o;
  // The build folder holds the demo: its resources through the link to the source tree's demo/
  // folder, and the shipped files of the content that `make demo` generates.
  const auto build = ExecutableFolder().parent_path();
  // An executable at /w/build/bin/player makes build /w/build, and the resources default to
  // /w/build/demo-src/resources.
  o.resources = build / "demo-src" / "resources";
  o.streaming = build / "demo-content" / "shipped";
  o.data = std::filesystem::current_path() / "player-data";
  bool resourcesGiven = false, streamingGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Help ends the parse at once, without the folder checks. An unknown option after --help is
      // therefore not noticed, while one before it has already failed the parse.
      o.help = true;
      return o;
    }
    // Takes the next argument as the value and moves i past it, so the loop does not read it as an
    // option. It is taken whatever it looks like: "--log --quiet" logs to a file named "--quiet".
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
    else if (arg == "--resources" && value(v)) {
      o.resources = v;
      resourcesGiven = true;
    } else if (arg == "--streaming" && value(v)) {
      o.streaming = v;
      streamingGiven = true;
    } else if (arg == "--data" && value(v)) o.data = v;
    else if (arg == "--log" && value(v)) o.logFile = v;
    else if (arg == "--scene" && value(v)) o.scene = v;
    else if (arg == "--sdk-message" && value(v)) o.sdkMessages.push_back(v);
    else if (arg == "--fps" && value(v)) {
      // Zero is refused here but allowed for --max-seconds, where it means no limit.
      if (!ParseNumber(v, o.fps) || o.fps <= 0) error = "--fps needs a positive number";
    } else if (arg == "--max-seconds" && value(v)) {
      if (!ParseNumber(v, o.maxSeconds) || o.maxSeconds < 0) error = "--max-seconds needs a number of seconds";
    } else if (error.empty()) {
      // An option whose value is missing fails its own branch and falls through the rest of the
      // chain to this test. Its message is already set by then, and the check for an empty error
      // keeps it from being replaced.
      error = "unknown option " + arg;
    }
    if (!error.empty()) return std::nullopt;
  }
  // The defaults may be missing (no demo content built yet); a folder named on purpose may not.
  if (resourcesGiven && !FolderExists(o.resources, "--resources", error)) return std::nullopt;
  if (streamingGiven && !FolderExists(o.streaming, "--streaming", error)) return std::nullopt;
  return o;
}
