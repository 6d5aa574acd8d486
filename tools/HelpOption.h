#pragma once
// The tools' common answer to "--help" and "-h": wherever either stands on the command line, the
// tool prints its usage on standard output and exits 0 without doing anything else.
#include <string_view>

namespace tools {

inline bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace tools
