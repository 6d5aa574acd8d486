#pragma once
// File addresses of the shipped folder: the application's read-only data can be read through the
// HTTP client like any remote file, as "file://" followed by the absolute path. Only addresses that
// stay inside the shipped folder are taken; any other file address is refused by the client like
// an unsupported scheme, so an address from outside input can never read the rest of the disk.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::net {

class FileAddress {
 public:
  static constexpr std::string_view kScheme = "file://";

  // "file://" and the absolute path, each byte outside [A-Za-z0-9/._~-] percent-encoded.
  static std::string Of(const std::filesystem::path& path);
  static bool IsFileAddress(std::string_view url);
  // The path a file address names (percent escapes decoded), or empty when it is malformed.
  static std::filesystem::path PathOf(std::string_view url);
  // A file address whose path has no ".." part and lies inside the shipped folder.
  static bool IsShippedFile(std::string_view url);
  // The schemes a transfer of url may use: "file" for a shipped file, else "http,https".
  static const char* ProtocolsFor(std::string_view url);
};

}  // namespace engine::net
