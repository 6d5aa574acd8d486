#pragma once
// The path part of an address built from names: each byte outside the unreserved characters
// [A-Za-z0-9._~-] percent-encoded, the "/" between segments kept, so a space, "?", "#" or "%" in a
// name neither breaks the request nor changes what it asks for.
#include <string>
#include <string_view>

namespace engine::net {

class UrlPath {
 public:
  static std::string Encode(std::string_view path);
};

}  // namespace engine::net
