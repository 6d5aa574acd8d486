/*
 * Encodes byte by byte without looking for escapes already present, so "a b" gives "a%20b" but
 * "a%20b" gives "a%2520b".
 */
#include "engine/net/UrlPath.h"

namespace engine::net {

std::string UrlPath::Encode(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    // Unsigned, so byte 0xC3 indexes 12 and 3, giving %C3, never a negative index.
    const auto c = static_cast<unsigned char>(ch);
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (kept) {
      out += ch;
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace engine::net
