/*
 * Joins the CDN prefix, channel, platform folder, version and file name into a download address.
 * Prefix and version are copied in the constructor, so a later change to the settings does not
 * reach an object that already exists.
 */
#include "Scripts/Oltrave/FileSystem/RemoteServices.h"

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "engine/io/Log.h"
#include "engine/kessa/NameCheck.h"

namespace Vantor {

RemoteServices::RemoteServices(std::string chanelName)
    : _urlPrefix(BaseAppSetting::CDN_URL()), _chanelName(std::move(chanelName)) {
  _clientVersion = BaseAppSetting::GetLocalVersion();
  const std::string& hotfix = BaseAppSetting::hotfixTbName;
  // The hot-fix name comes from a file preference; one that could change the address's path is
  // refused.
  if (!hotfix.empty() && !kessa::NameCheck::IsValid(hotfix))
    engine::Log::Error("RemoteServices: hot-fix name refused: " + kessa::NameCheck::Quote(hotfix));
  else if (!hotfix.empty())
    _clientVersion += "." + hotfix;
  engine::Log::Info(engine::LogSafe(_urlPrefix + "/" + _chanelName + "/" + _platform + "/" + _clientVersion + "/"));
}

std::string RemoteServices::GetRemoteMainURL(const std::string& fileName) {
  return _urlPrefix + "/" + _chanelName + "/" + "android" + "/" + _clientVersion + "/" + fileName;
}

// The fallback is the main address again, so trying it after a failure asks the same host for the
// same path.
std::string RemoteServices::GetRemoteFallbackURL(const std::string& fileName) { return GetRemoteMainURL(fileName); }

}  // namespace Vantor
