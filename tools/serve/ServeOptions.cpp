/*
 * Turns the server's arguments into options, stopping at the first fault with its reason in
 * *error, which must therefore point to a string. The host is judged after the loop, so the check
 * covers the default as well as the last --host given.
 */
#include "ServeOptions.h"

#include <arpa/inet.h>

#include <charconv>

namespace {

std::optional<int> PortNumber(const std::string& text) {
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Port 0 passes and 65536 does not. The end check refuses "80a", where parsing stops at the a.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

bool ServeOptions::IsLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::optional<ServeOptions> ServeOptions::Parse(const std::vector<std::string>& args, std::string* error) {
  ServeOptions options;
  bool haveRoot = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool hasValue = i + 1 < args.size();
    if (arg == "--host" || arg == "--port" || arg == "--port-file" || arg == "--log") {
      if (!hasValue) {
        *error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (arg == "--host") {
        options.host = value;
      } else if (arg == "--port-file") {
        options.portFile = value;
      } else if (arg == "--log") {
        options.logFile = value;
      } else if (auto port = PortNumber(value)) {
        options.port = *port;
      } else {
        *error = "bad port: " + value;
        return std::nullopt;
      }
      continue;
    }
    // Catches unknown options and a second root alike.
    if (arg.rfind("--", 0) == 0 || haveRoot) {
      *error = "unexpected argument: " + arg;
      return std::nullopt;
    }
    options.root = arg;
    haveRoot = true;
  }
  if (!haveRoot) {
    *error = "missing ROOT";
    return std::nullopt;
  }
  if (!IsLoopback(options.host)) {
    *error = "refusing to listen on " + options.host + ": only loopback addresses are served";
    return std::nullopt;
  }
  return options;
}
