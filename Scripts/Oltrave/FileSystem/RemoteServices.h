#pragma once
// Tells each package of the asset-package manager where its files live on the content server:
// CDN_URL, the channel, "android", the client version (with the hot-fix name) and the file name.
#include <string>

#include "engine/kessa/RemoteAddressProvider.h"

namespace Vantor {

class RemoteServices : public kessa::RemoteAddressProvider {
 public:
  explicit RemoteServices(std::string chanelName);
  std::string GetRemoteMainURL(const std::string& fileName) override;
  std::string GetRemoteFallbackURL(const std::string& fileName) override;

 private:
  std::string _urlPrefix;
  std::string _chanelName;
  std::string _platform = "android";
  std::string _clientVersion;
};

}  // namespace Vantor
