#include "engine/net/FileAddress.h"

#include <algorithm>

#include "engine/net/UrlPath.h"
#include "engine/player/Application.h"

namespace engine::net {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HasDotDot(const std::filesystem::path& path) {
  for (const auto& part : path)
    if (part == "..") return true;
  return false;
}

}  // namespace

std::string FileAddress::Of(const std::filesystem::path& path) {
  return std::string(kScheme) + UrlPath::Encode(std::filesystem::absolute(path).lexically_normal().string());
}

bool FileAddress::IsFileAddress(std::string_view url) { return url.substr(0, kScheme.size()) == kScheme; }

std::filesystem::path FileAddress::PathOf(std::string_view url) {
  if (!IsFileAddress(url)) return {};
  url.remove_prefix(kScheme.size());
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    if (c == '?' || c == '#') return {};  // a query has no meaning for a file
    if (c != '%') {
      path += c;
      continue;
    }
    // Two characters must follow the percent sign: with "%4" at the end, i + 2 equals the size and
    // the address is refused.
    if (i + 2 >= url.size()) return {};
    int high = HexValue(url[i + 1]);
    int low = HexValue(url[i + 2]);
    // %00 is refused too, since a zero byte would cut the path short in system calls that take C
    // strings.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return {};
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (path.empty() || path.front() != '/') return {};
  return path;
}

bool FileAddress::IsShippedFile(std::string_view url) {
  std::filesystem::path path = PathOf(url);
  // Checked on the decoded path, so ".." written as %2e%2e is caught as well.
  if (path.empty() || HasDotDot(path)) return false;
  const std::filesystem::path& shipped = Application::shippedFolder();
  if (shipped.empty()) return false;
  std::error_code ec;
  std::filesystem::path root = std::filesystem::weakly_canonical(shipped, ec);
  if (ec) return false;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  // Symbolic links are resolved first, so a link inside the folder cannot point outside it.
  auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  // All of root must match and at least one part must remain: for root /a/b, /a/b/c passes, while
  // /a/bc and /a/b itself do not.
  return rootEnd == root.end() && targetAt != target.end();
}

const char* FileAddress::ProtocolsFor(std::string_view url) { return IsShippedFile(url) ? "file" : "http,https"; }

}  // namespace engine::net
