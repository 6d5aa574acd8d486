#pragma once
// Bridge to the iOS account, payment and reporting SDK. This build runs on Android, so every member
// is a stub that does nothing and returns its fixed result.
#include <string>

namespace Vantor {

class IOSUtil {
 public:
  static void _QuessorSDKBasicSetting(int /*debugMode*/, int /*logMode*/, int /*cpChannelId*/) {}
  static bool _IsSDKInitiated() { return false; }
  static void _QuessorSDKLogin() {}
  static void _QuessorSDKPppy(const std::string& /*content*/, int /*isUsingSDKLogin*/) {}
  static void _QuessorSDKLogout() {}
  static bool _QuessorSDKExitGame() { return false; }
  static void _QuessorSDKLogOffAccount() {}
  static void _NotifyQuessorSDKSwitchAccount() {}
  static void _QuessorSDKSetCpUserId(int /*userId*/) {}
  static void _QuessorSdkAccountCenter() {}
  static std::string _QuessorSDKHistoryOrder() { return ""; }
  static void _HandleTransaction(const std::string& /*appOrderNo*/, int /*resType*/) {}
  static std::string _QuessorGetChannelId() { return ""; }
  static std::string _QuessorGetAppId() { return ""; }
  static std::string _QuessorGetApcId() { return ""; }
  static void _QuessorOpenWebView(const std::string& /*url*/) {}
  static void _QuessorSDKReportSDKUserRegister(int /*userId*/, const std::string& /*openId*/) {}
  static void _QuessorSDKReportGameUserRegister(int /*cpUserId*/, const std::string& /*userName*/, int /*regType*/) {}
  static void _QuessorSDKReportSDKUserLogin(int /*userId*/, const std::string& /*openId*/) {}
  static void _QuessorSDKReportGameUserLogin(int /*cpUserId*/, const std::string& /*userName*/, int /*loginType*/,
                                             bool /*identity*/, bool /*adult*/, int /*age*/) {}
  static void _QuessorSDKReportPppySuccess(const std::string& /*cpOrderNo*/, const std::string& /*productId*/,
                                           const std::string& /*productName*/, int /*amount*/) {}
  static void _QuessorCancelVerifyIdCheck() {}
  static void _QuessorManuallyCallVerifyIdCheck() {}
  static bool _IsNotchDisplay() { return false; }
  static bool _OpenBrowser(const std::string& /*url*/) { return false; }
  static std::string _GetIPv6(const std::string& /*ip*/, const std::string& /*port*/) { return ""; }
  static std::string _GetMac() { return ""; }
};

}  // namespace Vantor
