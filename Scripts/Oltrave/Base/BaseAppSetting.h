#pragma once
// Build settings read once from built-in text resources (channel, local version, SDK name and debug
// mode), the chosen content-server base CDN_URL with its probe, the hot-fix name, and the screen
// shape: whether the screen is a pad (markedly squarer than 16:9) and its scale. Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"

namespace Vantor {

class BaseAppSetting {
 public:
  static constexpr const char* LogicDLLName = "Assembly-Logic";

  // The hot-fix branch name, from the file preference "HotfixName".
  static inline std::string hotfixTbName;

  // The chosen content-server base, character for character as in "cdn"; empty until chosen.
  static const std::string& CDN_URL() { return mCdnUrl; }
  // Chooses CDN_URL from the lines of the built-in text "cdn": a text of one line is taken as it is;
  // otherwise each non-empty line is probed in order (a HEAD of "<line>/CheckNetConnection.txt",
  // 3 seconds at most) and the first that answers wins; when none does, CDN_URL keeps its value.
  // Then reads the hot-fix name. A routine: the caller awaits it.
  static engine::Routine UpdateCDNUrl();
  // Takes the first line of "cdn" without a probe and without reading the hot-fix name.
  static void InitCdnUrl();
  // The lines of a "cdn" text, split at line feeds; one carriage return ending a line is dropped,
  // so a resource saved with CRLF line ends gives the same addresses.
  static std::vector<std::string> SplitCdnLines(std::string_view text);

  static std::string GetChannelName();
  static std::string GetLocalVersion();
  static std::string GetSDK();
  static int GetSDKDebugMode();

  static bool IsPad();
  static void SetScreenInfo();
  static float GetScreenScale();
  static float GetScreenScaleR();

 private:
  // The lines of "cdn"; none (with an error line) when the resource is missing.
  static std::vector<std::string> CdnLines();
  static void ReadHotfixName();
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
