#pragma once
// Where a package's files live on the content server. The game implements it; the manager asks for
// the main address of a file name first and turns to the fallback address when a request fails.
#include <string>

namespace kessa {

class RemoteAddressProvider {
 public:
  virtual ~RemoteAddressProvider() = default;
  virtual std::string GetRemoteMainURL(const std::string& fileName) = 0;
  virtual std::string GetRemoteFallbackURL(const std::string& fileName) = 0;
};

}  // namespace kessa
