#pragma once
// The command line of vantor-serve: ROOT [--host H] [--port N] [--port-file F] [--log F]. Only loopback
// hosts are accepted, so the content server can never be reached from another machine.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ServeOptions {
  std::filesystem::path root;
  std::string host = "127.0.0.1";
  int port = 0;  // 0: a free one, chosen by the system
  std::filesystem::path portFile;
  std::filesystem::path logFile;  // the access log; empty: none

  // Parses the arguments after the program name; on failure *error says why.
  static std::optional<ServeOptions> Parse(const std::vector<std::string>& args, std::string* error);
  static bool IsLoopback(const std::string& host);
};
