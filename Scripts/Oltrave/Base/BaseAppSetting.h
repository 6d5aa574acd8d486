#pragma once
// Build settings read once from built-in text resources (channel, local version, SDK name and debug
// mode), the chosen content-server base CDN_URL with its probe, the hot-fix name, and the screen
// shape: whether the screen is a pad (markedly squarer than 16:9) and its scale. Main thread only.
#include <string>

namespace Vantor {

class BaseAppSetting {
 public:
  static constexpr const char* LogicDLLName = "Assembly-Logic";

  // The hot-fix branch name, from the file preference "HotfixName".
  static inline std::string hotfixTbName;

  // The chosen content-server base, character for character as in "cdn"; empty until chosen.
  static const std::string& CDN_URL() { return mCdnUrl; }
  // Takes the first line of "cdn" without a probe and without reading the hot-fix name.
  static void InitCdnUrl();

  static std::string GetChannelName();
  static std::string GetLocalVersion();
  static std::string GetSDK();
  static int GetSDKDebugMode();

  static bool IsPad();
  static void SetScreenInfo();
  static float GetScreenScale();
  static float GetScreenScaleR();

 private:
  static float AspectRatio();
  static void RefreshPadInfo();

  static inline std::string mCdnUrl;
  static inline std::string mChannelName;
  static inline std::string mLocalVersion;
  static inline std::string sdk;
  static inline int sdkDebugMode = -1;

  static inline bool m_isPad = false;
  static inline float m_screenScale = 1;
  static inline bool m_screenInit = false;
};

}  // namespace Vantor
