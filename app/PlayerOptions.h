#pragma once
// Command-line options of the headless player.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PlayerOptions {
  std::filesystem::path resources;  // built-in resources
  std::filesystem::path streaming;  // read-only shipped data
  std::filesystem::path data;       // writable data folder
  bool offline = false;
  bool yes = false;
  double fps = 60;
  double maxSeconds = 0;
  std::filesystem::path logFile;
  bool quiet = false;
  bool reportFrames = false;  // also tell the frame in which the entry ran
  bool traceRoutines = false;  // log every routine's waits and resumptions with their frame
  std::vector<std::string> sdkMessages;
  std::string scene = "Start";
  bool help = false;  // --help or -h: print the usage and stop
};

// Parses argv; on a bad option, or a folder named by --resources or --streaming that does not exist,
// returns nullopt and writes why to error.
std::optional<PlayerOptions> ParsePlayerOptions(int argc, char** argv, std::string& error);
std::string PlayerUsage();
